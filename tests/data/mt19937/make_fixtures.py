#!/usr/bin/env python3
"""Derives the generator fixtures of this folder from a small, independent
re-implementation of the 32-bit Mersenne Twister MT19937 (init_genrand,
init_by_array, genrand_int32) written from the published algorithm."""

N, M = 624, 397
MASK32 = 0xFFFFFFFF


def init_genrand(seed):
    mt = [seed & MASK32]
    for i in range(1, N):
        prev = mt[-1]
        mt.append((1812433253 * (prev ^ (prev >> 30)) + i) & MASK32)
    return mt


def init_by_array(key):
    mt = init_genrand(19650218)
    i, j = 1, 0
    for _ in range(max(N, len(key))):
        prev = mt[i - 1]
        mt[i] = ((mt[i] ^ ((prev ^ (prev >> 30)) * 1664525)) + key[j] + j) & MASK32
        i += 1
        j += 1
        if i >= N:
            mt[0] = mt[N - 1]
            i = 1
        if j >= len(key):
            j = 0
    for _ in range(N - 1):
        prev = mt[i - 1]
        mt[i] = ((mt[i] ^ ((prev ^ (prev >> 30)) * 1566083941)) - i) & MASK32
        i += 1
        if i >= N:
            mt[0] = mt[N - 1]
            i = 1
    mt[0] = 0x80000000
    return mt


def outputs(mt, count):
    mt = list(mt)
    idx = N
    for _ in range(count):
        if idx >= N:
            for k in range(N):
                y = (mt[k] & 0x80000000) | (mt[(k + 1) % N] & 0x7FFFFFFF)
                mt[k] = mt[(k + M) % N] ^ (y >> 1) ^ (0x9908B0DF if y & 1 else 0)
            idx = 0
        y = mt[idx]
        idx += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9D2C5680
        y ^= (y << 15) & 0xEFC60000
        y ^= y >> 18
        yield y & MASK32


def long_key():
    # More words than the state has, so both index wraps of the seeding run.
    return [(i * 2654435769 + 12345) & MASK32 for i in range(700)]


def write(name, header, values):
    with open(name, "w") as f:
        for line in header:
            f.write("# " + line + "\n")
        for k in range(0, len(values), 5):
            f.write(" ".join(str(v) for v in values[k:k + 5]) + "\n")


if __name__ == "__main__":
    # Published values of the original generator: these must hold before
    # anything is written.
    first = list(outputs(init_genrand(5489), 10000))
    assert first[0] == 3499211612 and first[9999] == 4123659995
    ref = list(outputs(init_by_array([0x123, 0x234, 0x345, 0x456]), 1000))
    assert ref[:5] == [1067595299, 955945823, 477289528, 4107218783, 4228976476]

    write("init_by_array_1000.txt",
          ["First 1000 outputs of genrand_int32 after init_by_array {0x123, 0x234, 0x345, 0x456}.",
           "Made by make_fixtures.py in this folder."],
          ref)
    write("long_key_20.txt",
          ["First 20 outputs after init_by_array over 700 words, word i = (i * 2654435769 + 12345) mod 2^32.",
           "Made by make_fixtures.py in this folder."],
          list(outputs(init_by_array(long_key()), 20)))
