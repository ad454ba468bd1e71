// Lane packs for the HMM kernels (model/phased_chains.h,
// model/unphased_chains.h): the kernels are written once over a pack type P
// that holds one value of each of LaneCount<P> independent chains, and every
// operation on a pack is the operation of the plain code on each of its
// lanes, in IEEE double or single precision as written (no fused
// multiply-add: -ffp-contract=off, and the AVX2 build enables AVX2 alone).
// So a chain gets the same bits whichever pack carries it.
//   double   one chain, the plain code;
//   __m256d  four chains in one AVX2 vector (a GNU vector type, so the same
//            operators apply), defined where VELTRO_LANES_AVX2 is set: in
//            model/chains_avx2.cpp, after every other header, under AVX2.
// Everything here has internal linkage: the AVX2 build of a function never
// stands in for the plain one of the same name in another file.
#pragma once

#include <type_traits>

#if VELTRO_LANES_AVX2
#include <immintrin.h>
#endif

// The kernels' functions over packs are inlined into the loops that call
// them: an outlying call would pass its packs through memory.
#define VELTRO_LANES_INLINE inline __attribute__((always_inline))

namespace veltro {
namespace {

template <class P>
constexpr int LaneCount = std::is_same_v<P, double> ? 1 : 4;

// Rounding to single precision and back, lane by lane.
VELTRO_LANES_INLINE float ToSingle(double value) { return static_cast<float>(value); }
VELTRO_LANES_INLINE double ToDouble(float value) { return static_cast<double>(value); }

VELTRO_LANES_INLINE double LaneOf(double value, int) { return value; }

// A comparison's outcome in lane c: a bool for one chain, a lane mask of
// all ones or zeros for a vector.
VELTRO_LANES_INLINE bool LaneTrue(bool outcome, int) { return outcome; }
VELTRO_LANES_INLINE bool AnyLane(bool outcome) { return outcome; }

// The allele codes of the lanes of a pack like the first argument, lane c's
// being code(c).
template <class Code>
VELTRO_LANES_INLINE int CodesAt(const double&, Code code) {
  return code(0);
}

// The frequency row[code] of each lane's allele code, 1 where the code is
// `missing`; `pair` says that the row has two slots (the codes not missing
// are 0 or 1).
VELTRO_LANES_INLINE double FrequencyOf(const double* row, int code, int missing, bool) {
  return code == missing ? 1.0 : row[code];
}

// The pack of one value per lane, lane c being lane(c).
template <class P, class Lane>
VELTRO_LANES_INLINE P PackOf(Lane lane) {
  if constexpr (std::is_same_v<P, double>) {
    return lane(0);
  } else {
    return P{lane(0), lane(1), lane(2), lane(3)};
  }
}

// Writes lane c of a and b to at(c)[0] and at(c)[1], for the first `lanes`
// lanes; reads them back.
template <class At>
VELTRO_LANES_INLINE void StorePairs(const double& a, const double& b, int lanes, At at) {
  if (lanes < 1) return;
  double* const to = at(0);
  to[0] = a;
  to[1] = b;
}

template <class At>
VELTRO_LANES_INLINE void LoadPairs(At at, double& a, double& b) {
  const double* const from = at(0);
  a = from[0];
  b = from[1];
}

// Writes lane c of v[0..3] to at(c)[0..3], for the first `lanes` lanes;
// reads them back.
template <class At>
VELTRO_LANES_INLINE void StoreFours(const double (&v)[4], int lanes, At at) {
  if (lanes < 1) return;
  double* const to = at(0);
  for (int s = 0; s < 4; ++s) to[s] = v[s];
}

template <class At>
VELTRO_LANES_INLINE void LoadFours(At at, double (&v)[4]) {
  const double* const from = at(0);
  for (int s = 0; s < 4; ++s) v[s] = from[s];
}

#if VELTRO_LANES_AVX2
VELTRO_LANES_INLINE __m128 ToSingle(__m256d value) { return _mm256_cvtpd_ps(value); }
VELTRO_LANES_INLINE __m256d ToDouble(__m128 value) { return _mm256_cvtps_pd(value); }

VELTRO_LANES_INLINE double LaneOf(__m256d value, int c) { return value[c]; }

template <class Mask>
VELTRO_LANES_INLINE bool LaneTrue(const Mask& outcome, int c) {
  return outcome[c] != 0;
}

template <class Mask>
VELTRO_LANES_INLINE bool AnyLane(const Mask& outcome) {
  return _mm256_movemask_pd(reinterpret_cast<__m256d>(outcome)) != 0;
}

template <class Code>
VELTRO_LANES_INLINE __m128i CodesAt(const __m256d&, Code code) {
  return _mm_setr_epi32(code(0), code(1), code(2), code(3));
}

// A row of two slots is read whole and each lane picks its slot: a gather is
// slower.
VELTRO_LANES_INLINE __m256d FrequencyOf(const double* row, __m128i codes, int missing, bool pair) {
  const __m128i isMissing = _mm_cmpeq_epi32(codes, _mm_set1_epi32(missing));
  const __m256d one = _mm256_set1_pd(1.0);
  if (pair) {
    const __m256d both = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(row));
    const __m256d picked = _mm256_permutevar_pd(both, _mm256_slli_epi64(_mm256_cvtepi32_epi64(codes), 1));
    return _mm256_blendv_pd(picked, one, _mm256_castsi256_pd(_mm256_cvtepi32_epi64(isMissing)));
  }
  const __m256d present = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_xor_si128(isMissing, _mm_set1_epi32(-1))));
  return _mm256_mask_i32gather_pd(one, row, _mm_andnot_si128(isMissing, codes), present, 8);
}

template <class At>
VELTRO_LANES_INLINE void StoreLanes(const __m128d (&lane)[4], int lanes, At at) {
  for (int c = 0; c < lanes; ++c) _mm_storeu_pd(at(c), lane[c]);
}

template <class At>
VELTRO_LANES_INLINE void StorePairs(const __m256d& a, const __m256d& b, int lanes, At at) {
  const __m256d low = _mm256_unpacklo_pd(a, b);   // lanes 0 and 2
  const __m256d high = _mm256_unpackhi_pd(a, b);  // lanes 1 and 3
  const __m128d lane[4] = {_mm256_castpd256_pd128(low), _mm256_castpd256_pd128(high),
                           _mm256_extractf128_pd(low, 1), _mm256_extractf128_pd(high, 1)};
  StoreLanes(lane, lanes, at);
}

template <class At>
VELTRO_LANES_INLINE void LoadPairs(At at, __m256d& a, __m256d& b) {
  const __m256d low = _mm256_set_m128d(_mm_loadu_pd(at(2)), _mm_loadu_pd(at(0)));
  const __m256d high = _mm256_set_m128d(_mm_loadu_pd(at(3)), _mm_loadu_pd(at(1)));
  a = _mm256_unpacklo_pd(low, high);
  b = _mm256_unpackhi_pd(low, high);
}

// The 4 x 4 transpose between four packs and four lanes' rows.
VELTRO_LANES_INLINE void Transpose(const __m256d (&in)[4], __m256d (&out)[4]) {
  const __m256d t0 = _mm256_unpacklo_pd(in[0], in[1]);
  const __m256d t1 = _mm256_unpackhi_pd(in[0], in[1]);
  const __m256d t2 = _mm256_unpacklo_pd(in[2], in[3]);
  const __m256d t3 = _mm256_unpackhi_pd(in[2], in[3]);
  out[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
  out[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
  out[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
  out[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
}

template <class At>
VELTRO_LANES_INLINE void StoreFours(const __m256d (&v)[4], int lanes, At at) {
  __m256d rows[4];
  Transpose(v, rows);
  for (int c = 0; c < lanes; ++c) _mm256_storeu_pd(at(c), rows[c]);
}

template <class At>
VELTRO_LANES_INLINE void LoadFours(At at, __m256d (&v)[4]) {
  const __m256d rows[4] = {_mm256_loadu_pd(at(0)), _mm256_loadu_pd(at(1)), _mm256_loadu_pd(at(2)),
                           _mm256_loadu_pd(at(3))};
  Transpose(rows, v);
}
#endif

template <class P>
using SinglePackOf = decltype(ToSingle(P{}));

// One step of a single-precision running sum, lane by lane: the term is
// added in double and the result rounded back to float.
template <class S, class P>
VELTRO_LANES_INLINE S AddSingle(const S& sum, const P& term) {
  return ToSingle(ToDouble(sum) + term);
}

}  // namespace
}  // namespace veltro
