// Big-number arithmetic for the scrambled-file header: schoolbook
// multiplication and Barrett reduction with base 256. Sizes are fixed, so
// nothing allocates; speed hardly matters (one header per opened file).
#include "files/scram_local.h"

#include <cstring>

// out = a b, truncated to BIGNUM_BYTES. out may not alias a or b. Works in
// 16-bit limbs: a column sums at most 66 products below 2^32.
static void bn_mul(BigNum *out, const BigNum *a, const BigNum *b)
{
    constexpr int LIMBS = BIGNUM_BYTES / 2;
    uint32_t la = uint32_t(bignum_length(a) + 1) / 2, lb = uint32_t(bignum_length(b) + 1) / 2;
    uint16_t x[LIMBS], y[LIMBS];
    for (int i = 0; i < LIMBS; i++) {
        x[i] = uint16_t(a->b[2 * i] | a->b[2 * i + 1] << 8);
        y[i] = uint16_t(b->b[2 * i] | b->b[2 * i + 1] << 8);
    }
    uint64_t column[LIMBS] = {};
    for (uint32_t i = 0; i < la; i++)
        for (uint32_t j = 0; j < lb && i + j < LIMBS; j++)
            column[i + j] += uint32_t(x[i]) * y[j];
    uint64_t carry = 0;
    for (int i = 0; i < LIMBS; i++) {
        carry += column[i];
        out->b[2 * i] = uint8_t(carry);
        out->b[2 * i + 1] = uint8_t(carry >> 8);
        carry >>= 16;
    }
}

// a -= b over the low `bytes` bytes, modulo 256^bytes.
static void bn_sub(BigNum *a, const BigNum *b, int bytes)
{
    int borrow = 0;
    for (int i = 0; i < bytes; i++) {
        int d = int(a->b[i]) - int(b->b[i]) - borrow;
        borrow = d < 0;
        a->b[i] = uint8_t(d + (borrow ? 256 : 0));
    }
}

// a = (a << 1) | bit; the top bit falls off (callers keep a small).
static void bn_shl1(BigNum *a, int bit)
{
    for (int i = 0; i < BIGNUM_BYTES; i++) {
        int top = a->b[i] >> 7;
        a->b[i] = uint8_t(a->b[i] << 1 | bit);
        bit = top;
    }
}

// a = floor(a / 256^bytes)
static void bn_shr_bytes(BigNum *a, int bytes)
{
    memmove(a->b, a->b + bytes, size_t(BIGNUM_BYTES - bytes));
    memset(a->b + BIGNUM_BYTES - bytes, 0, size_t(bytes));
}

// a = a mod 256^bytes
static void bn_keep_bytes(BigNum *a, int bytes) { memset(a->b + bytes, 0, size_t(BIGNUM_BYTES - bytes)); }

void bignum_from_bytes(BigNum *out, const uint8_t *bytes, int n)
{
    memset(out, 0, sizeof *out);
    memcpy(out->b, bytes, size_t(n));
}

int bignum_length(const BigNum *a)
{
    int n = BIGNUM_BYTES;
    while (n > 0 && a->b[n - 1] == 0)
        n--;
    return n;
}

int bignum_compare(const BigNum *a, const BigNum *b)
{
    for (int i = BIGNUM_BYTES - 1; i >= 0; i--)
        if (a->b[i] != b->b[i])
            return a->b[i] < b->b[i] ? -1 : 1;
    return 0;
}

// Bit-by-bit long division of 256^(2k), whose only set bit is bit 16 k.
// The remainder stays below n, so shifting it never overflows.
void bignum_reciprocal(BigNum *mu, const BigNum *n)
{
    int k = bignum_length(n);
    BigNum rem = {};
    memset(mu, 0, sizeof *mu);
    for (int bit = 16 * k; bit >= 0; bit--) {
        bn_shl1(&rem, bit == 16 * k);
        bn_shl1(mu, 0);
        if (bignum_compare(&rem, n) >= 0) {
            bn_sub(&rem, n, BIGNUM_BYTES);
            mu->b[0] |= 1;
        }
    }
}

void bignum_mulmod(BigNum *out, const BigNum *a, const BigNum *b, const BigNum *n, const BigNum *mu)
{
    int k = bignum_length(n);
    BigNum x, q, qn;
    bn_mul(&x, a, b);  // below n^2 < 256^(2k)
    BigNum q1 = x;
    bn_shr_bytes(&q1, k - 1);
    bn_mul(&q, &q1, mu);  // at most 2k + 2 bytes
    bn_shr_bytes(&q, k + 1);
    bn_mul(&qn, &q, n);
    // r = (x - q n) mod 256^(k+1); the estimate q is short by at most 2.
    bn_keep_bytes(&x, k + 1);
    bn_keep_bytes(&qn, k + 1);
    bn_sub(&x, &qn, k + 1);
    while (bignum_compare(&x, n) >= 0)
        bn_sub(&x, n, k + 1);
    *out = x;
}

void bignum_powmod(BigNum *out, const BigNum *base, const BigNum *exp, const BigNum *n, const BigNum *mu)
{
    BigNum result = {};
    result.b[0] = 1;
    if (bignum_compare(&result, n) >= 0)  // mod 1
        result.b[0] = 0;
    for (int bit = 8 * bignum_length(exp) - 1; bit >= 0; bit--) {
        bignum_mulmod(&result, &result, &result, n, mu);
        if (exp->b[bit >> 3] >> (bit & 7) & 1)
            bignum_mulmod(&result, &result, base, n, mu);
    }
    *out = result;
}
