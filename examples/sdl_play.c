/* Plays a scene in an SDL window through libkelvra's C interface, each frame drawn straight into a
 * streaming texture. With FRAMES and OUT.bmp it stops after that many frames and saves the last.
 * Usage: sdl-play SCENE [FRAMES OUT.bmp] */
#include <SDL.h>           /* the window, the streaming texture and its presentation */
#include <kelvra/kelvra.h> /* the show */
#include <stdio.h>         /* messages */
#include <stdlib.h>        /* atol of the frame count */

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        fprintf(stderr, "usage: %s SCENE [FRAMES OUT.bmp]\n", argv[0]);
        return 2;
    }
    kelvra_options options;
    kelvra_options_init(&options);
    options.scene_path = argv[1];
    kelvra_show* show = kelvra_show_open(&options);
    if (!show) {
        fprintf(stderr, "%s\n", kelvra_last_error());
        return 2;
    }
    const int w = kelvra_show_width(show), h = kelvra_show_height(show);
    const long frames = argc == 4 ? atol(argv[2]) : 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "%s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow("kelvra", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : NULL;
    /* RGBA32 is the bytes R, G, B, A in memory, what kelvra_show_frame writes. */
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w, h)
                 : NULL;
    int status = texture ? 0 : 1;
    if (!texture) fprintf(stderr, "%s\n", SDL_GetError());
    for (long n = 1; status == 0 && !kelvra_show_ended(show); ++n) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT) goto done;
        void* pixels;
        int pitch;
        SDL_LockTexture(texture, NULL, &pixels, &pitch);
        /* The whole frame is written: SDL does not promise that locked pixels keep their content. */
        if (kelvra_show_frame(show, pixels, w, h, pitch) != KELVRA_OK) {
            fprintf(stderr, "%s\n", kelvra_last_error());
            status = 1;
        }
        if (n == frames) {
            SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
            SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, pixels, pitch, shot->format->format, shot->pixels,
                              shot->pitch);
            status = SDL_SaveBMP(shot, argv[3]) == 0 ? 0 : 1;
            SDL_FreeSurface(shot);
        }
        SDL_UnlockTexture(texture);
        SDL_RenderCopy(renderer, texture, NULL, NULL);
        SDL_RenderPresent(renderer);
        if (n == frames) break;
    }
done:
    kelvra_show_free(show);
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}
