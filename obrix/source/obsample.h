/*
 * obsample.h - the sample-vector operations over double vectors (any
 * thread; nothing allocates).  obrix_single inherits them, so the layers
 * above reach them under the same names (obrix_single::ZeroSamples ...).
 */
#ifndef OBRIX_SOURCE_OBSAMPLE_H
#define OBRIX_SOURCE_OBSAMPLE_H

#include "obthread.h"

struct obrix_samples {
    typedef double t_sample;
    static void ZeroSamples(t_sample *dst, int n) OBRIX_NONBLOCKING;
    static void SetSamples(t_sample *dst, int n, t_sample v);
    static void MulSamples(t_sample *dst, const t_sample *src, t_sample mul,
                           int n);
    static void MulSamples(t_sample *dst, const t_sample *src,
                           const t_sample *mul, int n);
    static void ScaleSamples(t_sample *dst, const t_sample *src, t_sample mul,
                             t_sample add, int n);
};

#endif
