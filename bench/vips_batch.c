/* libvips as a batch converter in one process: the jobs of bench/compare.sh through its C
 * API, so that the comparison does not charge libvips a process start and a fresh thread pool
 * per picture, as its command line does. Files are converted one after another, each with
 * libvips' own thread pool, which is how an application built on libvips runs a batch.
 *
 *   vips_batch JOB OUTDIR FILE...   (JOB: a to i, as in bench/compare.sh)
 */
#include <stdio.h>
#include <string.h>
#include <vips/vips.h>

static VipsImage* text_mark(void) {
    VipsImage *text, *alpha, *white, *rgba, *mark;
    VipsImage* bands[4];
    if (vips_text(&text, "Photerra", "font", "DejaVu Sans 12", "dpi", 96, NULL)) return NULL;
    if (vips_linear1(text, &alpha, 0.8, 0.0, "uchar", TRUE, NULL) ||
        vips_linear1(text, &white, 0.0, 255.0, "uchar", TRUE, NULL))
        return NULL;
    bands[0] = bands[1] = bands[2] = white;
    bands[3] = alpha;
    if (vips_bandjoin(bands, &rgba, 4, NULL)) return NULL;
    if (vips_copy(rgba, &mark, "interpretation", VIPS_INTERPRETATION_sRGB, NULL)) return NULL;
    g_object_unref(text);
    g_object_unref(alpha);
    g_object_unref(white);
    g_object_unref(rgba);
    return mark;
}

/* The job's picture from `in`; NULL on failure. */
static VipsImage* run_job(char job, VipsImage* in, VipsImage* mark) {
    VipsImage *out = NULL, *t[4] = {NULL, NULL, NULL, NULL};
    switch (job) {
        case 'a':
            if (vips_resize(in, &out, 0.266667, "kernel", VIPS_KERNEL_LANCZOS3, NULL)) return NULL;
            return out;
        case 'b':
            return vips_gaussblur(in, &out, 3.0, NULL) ? NULL : out;
        case 'c':
            return vips_rotate(in, &out, 30.0, NULL) ? NULL : out;
        case 'd':
        case 'f':
        case 'g':
        case 'h':
        case 'i':
            g_object_ref(in);
            return in;
        case 'e':
            if (!vips_resize(in, &t[0], 0.266667, "kernel", VIPS_KERNEL_LANCZOS3, NULL) &&
                !vips_linear1(t[0], &t[1], 1.25, -32.0, "uchar", TRUE, NULL) &&
                !vips_gamma(t[1], &t[2], "exponent", 1.2, NULL) && !vips_sharpen(t[2], &t[3], NULL))
                vips_composite2(t[3], mark, &out, VIPS_BLEND_MODE_OVER, "x", 700, "y", 500, NULL);
            for (int i = 0; i < 4; ++i)
                if (t[i]) g_object_unref(t[i]);
            return out;
        default:
            return NULL;
    }
}

static int save(char job, VipsImage* picture, const char* path) {
    switch (job) {
        case 'd':
            return vips_pngsave(picture, path, "compression", 5, "filter", VIPS_FOREIGN_PNG_FILTER_NONE, NULL);
        case 'f':
            return vips_gifsave(picture, path, NULL);
        case 'g':
            return vips_webpsave(picture, path, "Q", 80, "effort", 4, NULL);
        case 'h':
            /* libheif's aom speed is 9 - effort: speed 6. */
            return vips_heifsave(picture, path, "compression", VIPS_FOREIGN_HEIF_COMPRESSION_AV1, "Q", 60, "effort", 3,
                                 "bitdepth", 8, NULL);
        default:
            return vips_jpegsave(picture, path, "Q", 80, NULL);
    }
}

static const char* suffix(char job) {
    switch (job) {
        case 'd':
            return "png";
        case 'f':
            return "gif";
        case 'g':
            return "webp";
        case 'h':
            return "avif";
        default:
            return "jpg";
    }
}

int main(int argc, char** argv) {
    if (argc < 4 || strlen(argv[1]) != 1 || !strchr("abcdefghi", argv[1][0])) {
        fprintf(stderr, "usage: %s JOB OUTDIR FILE...\n", argv[0]);
        return 2;
    }
    if (VIPS_INIT(argv[0])) vips_error_exit(NULL);
    const char job = argv[1][0];
    VipsImage* mark = job == 'e' ? text_mark() : NULL;
    if (job == 'e' && !mark) vips_error_exit(NULL);
    for (int i = 3; i < argc; ++i) {
        /* Rotation reads its source in any order; every other job streams it top to bottom. */
        VipsAccess access = job == 'c' ? VIPS_ACCESS_RANDOM : VIPS_ACCESS_SEQUENTIAL;
        VipsImage* in = vips_image_new_from_file(argv[i], "access", access, NULL);
        if (!in) vips_error_exit(NULL);
        VipsImage* picture = run_job(job, in, mark);
        if (!picture) vips_error_exit(NULL);
        const char* base = strrchr(argv[i], '/') ? strrchr(argv[i], '/') + 1 : argv[i];
        char path[4096];
        snprintf(path, sizeof path, "%s/%.*s.%s", argv[2], (int)(strcspn(base, ".")), base, suffix(job));
        if (save(job, picture, path)) vips_error_exit(NULL);
        g_object_unref(picture);
        g_object_unref(in);
    }
    if (mark) g_object_unref(mark);
    vips_shutdown();
    return 0;
}
