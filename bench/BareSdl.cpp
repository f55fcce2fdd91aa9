// The floor the app's start-up, memory and idle CPU are held to: a bare SDL
// program that decodes one PNG and draws it as one quad.
//   bare_sdl PICTURE                 offscreen (software renderer on a surface): draw once and exit
//   bare_sdl PICTURE --stay S        the same, then stay alive S seconds (resident memory after a while)
//   bare_sdl PICTURE --window        a window that draws once and then waits for events, redrawing only
//                                    when the window asks (an idle program's floor); ends on close
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
void drawQuad(SDL_Renderer* r, SDL_Texture* t) {
  SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
  SDL_RenderClear(r);
  const SDL_Vertex v[4] = {{{10, 10}, {255, 255, 255, 255}, {0, 0}},
                           {{110, 10}, {255, 255, 255, 255}, {1, 0}},
                           {{110, 110}, {255, 255, 255, 255}, {1, 1}},
                           {{10, 110}, {255, 255, 255, 255}, {0, 1}}};
  const int indices[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(r, t, v, 4, indices, 6);
  SDL_RenderPresent(r);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bare_sdl PICTURE [--stay SECONDS | --window]\n");
    return 2;
  }
  const bool window = argc >= 3 && std::strcmp(argv[2], "--window") == 0;
  const double stay = argc >= 4 && std::strcmp(argv[2], "--stay") == 0 ? std::atof(argv[3]) : 0;
  SDL_Window* w = nullptr;
  SDL_Surface* target = nullptr;
  SDL_Renderer* r = nullptr;
  if (window) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960, SDL_WINDOW_SHOWN);
    r = w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
  } else {
    target = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
    r = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
  }
  if (!r) return 1;
  SDL_Surface* image = IMG_Load(argv[1]);
  SDL_Texture* t = image ? SDL_CreateTextureFromSurface(r, image) : nullptr;
  if (image) SDL_FreeSurface(image);
  if (!t) return 1;
  drawQuad(r, t);
  if (window) {
    SDL_Event e;
    while (SDL_WaitEvent(&e)) {
      if (e.type == SDL_QUIT) break;
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) drawQuad(r, t);
    }
  } else if (stay > 0) {
    SDL_Delay(static_cast<Uint32>(stay * 1000));
  }
  SDL_DestroyTexture(t);
  SDL_DestroyRenderer(r);
  if (target) SDL_FreeSurface(target);
  if (w) SDL_DestroyWindow(w);
  SDL_Quit();
  return 0;
}
