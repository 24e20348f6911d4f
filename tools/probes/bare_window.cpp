// SPDX-License-Identifier: GPL-3.0-or-later
// probe-bare-window: the smallest freeglut program that shows a window the way the game's does
// (double-buffered RGBA with depth, titled "Untitled", created at 1024 x 552 and reshaped to
// 640 x 400 on its first redisplay, an 8 ms redisplay timer, drawing only when there is
// something new): the baseline of the memory and CPU probes. Its environment adds, one by one,
// what the game's window adds to a bare one, so that the renderer's and the audio library's
// costs can be told from the game's own:
//   RISEN_BARE_DRAW_PIXELS=1      put a 640 x 400 picture in with glDrawPixels once, as the
//                                 game does for each frame;
//   RISEN_BARE_DRAW_PIXELS=every  a fresh picture on every redisplay (the renderer's steady
//                                 state after many frames);
//   RISEN_BARE_OPENAL=1           also open the default audio device and a context on it, as
//                                 the game does at start-up.
#include <AL/al.h>
#include <AL/alc.h>
#include <GL/freeglut.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool draw_pixels = false, draw_always = false, drawn = false;
int width = 0, height = 0;
std::vector<unsigned char> picture(640 * 400 * 4, 0x40);

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

void display() {
    if (drawn && !draw_always) return;
    if (width != 640 || height != 400) {
        glutReshapeWindow(640, 400);
        return;
    }
    drawn = true;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (draw_pixels) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glViewport(0, 0, 640, 400);
        glOrtho(0, 640, 400, 0, -1, 1);
        glRasterPos2i(0, 0);
        glPixelZoom(1, -1);
        ++picture[0]; // a picture the renderer has not seen
        glDrawPixels(640, 400, GL_BGRA, GL_UNSIGNED_BYTE, picture.data());
    }
    glutSwapBuffers();
}

void reshape(int w, int h) {
    width = w;
    height = h;
    drawn = false;
}

void redisplay(int) {
    glutPostRedisplay();
    glutTimerFunc(8, redisplay, 0);
}

} // namespace

int main(int argc, char** argv) {
    const std::string draw = env("RISEN_BARE_DRAW_PIXELS");
    draw_pixels = draw == "1" || draw == "every";
    draw_always = draw == "every";
    if (env("RISEN_BARE_OPENAL") == "1") {
        ALCdevice* device = alcOpenDevice(nullptr);
        ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
        if (!context || !alcMakeContextCurrent(context)) return 111;
    }
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH);
    glutInitWindowSize(1024, 552);
    glutCreateWindow("Untitled");
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutTimerFunc(8, redisplay, 0);
    glutMainLoop();
}
