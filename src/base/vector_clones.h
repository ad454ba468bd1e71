// Loops of integer work built also for wider vector units, the version
// chosen at run time where the processor has them: the same bits on every
// path. Sanitized builds keep the one plain version.
#pragma once

#if defined(__x86_64__) && !defined(VELTRO_SANITIZED)
// AVX-512 (F only) and AVX2.
#define VELTRO_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
// AVX-512 with its byte, word and lane extensions (x86-64-v4), and AVX2: a
// loop whose 64-bit products are packed back into narrow words needs them.
#define VELTRO_PACKING_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define VELTRO_VECTOR_CLONES
#define VELTRO_PACKING_CLONES
#endif
