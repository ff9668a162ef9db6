#include "audio/playfill.h"

#include <cmath>
#include <cstdlib>

#include "audio/buffers.h"
#include "core/config.h"

int speed = 0, onspeed = 1;
int tone = 0, ontone = 1;
int vspeed = 0;
double mnozitelj[MNOZ_SIZE] = {0.0};
int mnoz_ima = 1;
int mnoz_brojac = 0;

namespace {

const double TWO_PI = 6.2831852;  // the table's own constant, not a more exact 2 pi

}  // namespace

// mnoz_ima in 80-bit arithmetic with the reciprocal first: at 44100 Hz and tone 3 the
// product falls just below 245 and the table gets 245 entries, not 246.
void playback_sine(int t) {
    long double reciprocal = 1.0L / (60 * t);
    mnoz_ima = (int)(DSP_SPEED * reciprocal + 1);
    long double step = (long double)TWO_PI / mnoz_ima;
    for (int n = 0; n < mnoz_ima; n++) mnozitelj[n] = (double)sinl(n * step);
}

void puni_playback(unsigned char* out) {
    vspeed = std::abs(speed);
    for (int i = 0; i < PLAYBUF; i++) {
        int s = main_buffer[buf_pos1];
        if (onspeed == 1 && speed < 0) {
            if (++brojac > vspeed) {
                brojac = 0;
                buf_pos1++;
            }
        } else if (onspeed == 1) {
            buf_pos1 += vspeed + 1;
        } else {
            buf_pos1++;
        }
        buf_pos1 %= main_lenght;
        if (tone != 0 && ontone == 1) {
            mnoz_brojac = (mnoz_brojac + 1) % mnoz_ima;
            s = (int)(SILENCE + (s - SILENCE) * mnozitelj[mnoz_brojac]);
        }
        out[i] = (unsigned char)s;
    }
}
