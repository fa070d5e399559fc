/* The same moving sprites as BunnymarkBench.cpp, drawn through SDL2's own
 * renderer (its GLES2 driver) on the same Mesa backend, for comparison.
 * usage: sdl_bunnymark SPRITES FRAMES   -> prints "fps <frames per second>" */
#include <SDL2/SDL.h>
#include <stdio.h>
#include <stdlib.h>

typedef struct {
    float x, y, vx, vy;
    int cell;
} Bunny;

static unsigned int seed = 12345u;
/* Keep the constants, the seed and the shift equal to those in BunnymarkBench.cpp, or the two
   programs no longer move the same sprites. */
static float rnd(void) {
    seed = seed * 1664525u + 1013904223u;
    return (float)(seed >> 8) / 16777216.0f;
}

int main(int argc, char** argv) {
    const int count = argc > 1 ? atoi(argv[1]) : 1000;
    const int frames = argc > 2 ? atoi(argv[2]) : 200;
    const int W = 1920, H = 1080;
    /* SDL reads these hints when it creates the renderer, so they must be set before that. With
       vsync on, the display rate would cap the result. */
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("bunnymark", 0, 0, W, H, SDL_WINDOW_OPENGL);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : NULL;
    if (!renderer) {
        fprintf(stderr, "SDL renderer: %s\n", SDL_GetError());
        return 1;
    }
    /* The atlas: 4 cells of 64 x 64 in a 256 x 64 texture, as in our benchmark. */
    Uint32* pixels = malloc(256 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) {
            /* Cell 3 gets red 60 * 3 + 60 = 240 and green 200 - 40 * 3 = 80. */
            const int cell = x / 64, cx = x % 64 - 32, cy = y - 32;
            const int inside = cx * cx + cy * cy < 30 * 30;
            const Uint8 r = (Uint8)(60 * cell + 60), g = (Uint8)(200 - 40 * cell), b = (Uint8)(x ^ y);
            ((Uint8*)&pixels[y * 256 + x])[0] = inside ? r : 0;
            ((Uint8*)&pixels[y * 256 + x])[1] = inside ? g : 0;
            ((Uint8*)&pixels[y * 256 + x])[2] = inside ? b : 0;
            ((Uint8*)&pixels[y * 256 + x])[3] = inside ? 255 : 0;
        }
    /* ABGR8888 names a packed 32-bit value; on a little-endian machine its bytes lie in memory as
       R, G, B, A, the order written above. */
    SDL_Texture* atlas =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 256, 64);
    /* The pitch is 1024 bytes per row. SDL takes its own copy, so the pixels can be freed right
       after. */
    SDL_UpdateTexture(atlas, NULL, pixels, 256 * 4);
    SDL_SetTextureBlendMode(atlas, SDL_BLENDMODE_BLEND);
    free(pixels);

    Bunny* bunnies = malloc(sizeof(Bunny) * (size_t)count);
    for (int i = 0; i < count; ++i) {
        /* Separate statements fix the order of the random draws as x, y, vx, vy. */
        bunnies[i].x = rnd() * W;
        bunnies[i].y = rnd() * H;
        bunnies[i].vx = rnd() * 8 - 4;
        bunnies[i].vy = rnd() * 8 - 4;
        bunnies[i].cell = i % 4;
    }
    /* Looked up at run time through SDL, so the program needs no direct link to GL; if the lookup
       gives null, the wait after each frame is left out. */
    void (*glFinishFn)(void) = (void (*)(void))SDL_GL_GetProcAddress("glFinish");
    Uint64 start = 0;
    const int warmup = 10;
    for (int f = 0; f < frames + warmup; ++f) {
        /* The clock starts after the warm-up, so with 200 frames requested the loop runs 210 times
           and times the last 200. */
        if (f == warmup) start = SDL_GetPerformanceCounter();
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (int i = 0; i < count; ++i) {
            Bunny* b = &bunnies[i];
            b->x += b->vx;
            b->y += b->vy;
            b->vy -= 0.3f;
            if (b->x < 0 || b->x > W) b->vx = -b->vx;
            if (b->y < 0) {
                b->y = 0;
                b->vy = -b->vy * 0.9f;
            }
            if (b->y > H) b->y = (float)H;
            /* The destination is 32 x 32, half the cell size like the 0.5 scale in the engine
               benchmark, and is placed by its top-left corner. A sprite at (100, 80) therefore
               lands at (84, 1080 - 80 - 16) = (84, 984). */
            SDL_Rect src = {64 * b->cell, 0, 64, 64};
            /* design y up -> SDL y down */
            SDL_FRect dst = {b->x - 16, (float)H - b->y - 16, 32, 32};
            SDL_RenderCopyF(renderer, atlas, &src, &dst);
        }
        SDL_RenderPresent(renderer);
        /* Waits until the GPU has finished the frame, so rasterising counts towards the time. */
        if (glFinishFn) glFinishFn();
    }
    const double seconds =
        (double)(SDL_GetPerformanceCounter() - start) / (double)SDL_GetPerformanceFrequency();
    /* Only the timed frames are divided by the seconds; the warm-up is in neither number. */
    printf("fps %.2f\n", frames / seconds);
    free(bunnies);
    SDL_DestroyTexture(atlas);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
