#include "driver/kill.h"

int main() { return 0; }
