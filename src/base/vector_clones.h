// Loops of integer work built also for AVX-512 and AVX2, the version chosen
// at run time where the processor has it: the same bits on every path.
// Sanitized builds keep the one plain version.
#pragma once

#if defined(__x86_64__) && !defined(VELTRO_SANITIZED)
#define VELTRO_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define VELTRO_VECTOR_CLONES
#endif
