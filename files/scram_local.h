// Inside the scrambled-file code: the header transformation and its
// big-number arithmetic (the format is described in scram.cpp).
#pragma once
#include <cstdint>

// An unsigned integer of 132 bytes, least significant byte first. Room for
// the Barrett reduction of a product of two numbers below a modulus of up to
// 64 bytes (the quotient estimate needs 2 k + 2 bytes).
constexpr int BIGNUM_BYTES = 132;
constexpr int BIGNUM_MAX_MODULUS_BYTES = 64;
struct BigNum {
    uint8_t b[BIGNUM_BYTES];
};

// Value from little-endian bytes (n <= BIGNUM_BYTES); the rest zero.
void bignum_from_bytes(BigNum *out, const uint8_t *bytes, int n);
// -1, 0 or 1 as a < b, a == b, a > b.
int bignum_compare(const BigNum *a, const BigNum *b);
// Bytes up to and including the most significant nonzero byte (0 for zero).
int bignum_length(const BigNum *a);
// floor(256^(2k) / n), with k = bignum_length(n): the scaled reciprocal that
// bignum_mulmod reduces with. n must be nonzero with k <= 64.
void bignum_reciprocal(BigNum *mu, const BigNum *n);
// a b mod n for a, b < n, with mu = bignum_reciprocal(n). out may be a or b.
void bignum_mulmod(BigNum *out, const BigNum *a, const BigNum *b, const BigNum *n, const BigNum *mu);
// base^exp mod n for base < n (square and multiply from 1 over exp's bits,
// most significant first), with mu = bignum_reciprocal(n).
void bignum_powmod(BigNum *out, const BigNum *base, const BigNum *exp, const BigNum *n, const BigNum *mu);

// The header transformation both ways, 64 bytes each; 0 when the input's
// number is not below the modulus (a stored header that is not ours, or a
// plain header whose top byte is not zero).
int scram_header_seal(const uint8_t plain[64], uint8_t stored[64]);
int scram_header_unseal(const uint8_t stored[64], uint8_t plain[64]);
