/* A hand profiling aid for the resident-memory question (see README.md): preloaded
 * into any of our programs, it samples every 0.5 s the process's resident memory
 * and what glibc's allocator holds, and writes one line per sample to the file in
 * ARENA_REPORT (default /tmp/arena_report.txt):
 *
 *   seconds  resident_MiB  in_use_MiB  free_in_arenas_MiB  mmapped_MiB  arenas
 *
 * "in use" is what the program (and the GL driver) holds; "free in arenas" is what
 * the allocator keeps after free() without giving it back. Not part of the build:
 *
 *   cc -O2 -shared -fPIC -o /tmp/arena_report.so bench/pages/arena_report.c -lpthread
 *   LD_PRELOAD=/tmp/arena_report.so ARENA_REPORT=/tmp/run.txt <program>
 */
#define _GNU_SOURCE
#include <malloc.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static FILE* out;
static struct timespec start;

static double seconds_since_start(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)(now.tv_sec - start.tv_sec) + (double)(now.tv_nsec - start.tv_nsec) / 1e9;
}

static double resident_mib(void) {
    FILE* f = fopen("/proc/self/statm", "r");
    unsigned long size = 0, resident = 0;
    if (!f) return 0;
    if (fscanf(f, "%lu %lu", &size, &resident) != 2) resident = 0;
    fclose(f);
    return (double)resident * (double)sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

/* malloc_info's XML has one <heap nr="N"> element per arena. */
static int arena_count(void) {
    char* text = NULL;
    size_t length = 0;
    FILE* mem = open_memstream(&text, &length);
    int heaps = 0;
    if (!mem) return -1;
    malloc_info(0, mem);
    fclose(mem);
    for (const char* p = text; p && (p = strstr(p, "<heap nr=")) != NULL; ++p) ++heaps;
    free(text);
    return heaps;
}

static void sample(void) {
    const double mib = 1024.0 * 1024.0;
    struct mallinfo2 info = mallinfo2();
    fprintf(out, "%7.1f %8.1f %8.1f %8.1f %8.1f %4d\n", seconds_since_start(), resident_mib(),
            (double)(info.uordblks + info.hblkhd) / mib, (double)info.fordblks / mib, (double)info.hblkhd / mib,
            arena_count());
    fflush(out);
}

static void* sampler(void* unused) {
    (void)unused;
    for (;;) {
        usleep(500 * 1000);
        sample();
    }
    return NULL;
}

__attribute__((constructor)) static void start_sampling(void) {
    const char* path = getenv("ARENA_REPORT");
    out = fopen(path && *path ? path : "/tmp/arena_report.txt", "w");
    if (!out) return;
    clock_gettime(CLOCK_MONOTONIC, &start);
    fprintf(out, "# seconds resident_MiB in_use_MiB free_in_arenas_MiB mmapped_MiB arenas\n");
    pthread_t thread;
    if (pthread_create(&thread, NULL, sampler, NULL) == 0) pthread_detach(thread);
}

__attribute__((destructor)) static void last_sample(void) {
    if (out) sample();
}
