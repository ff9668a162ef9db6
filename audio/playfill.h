// The playback fill: one stream buffer of the active buffer, slowed down or sped up by an
// integer factor and shifted in pitch by a sine (ring modulation). Plain arithmetic over
// the buffers and the settings; the stream itself belongs to playback (audio/sample).
#pragma once

const int MNOZ_SIZE = 5000;  // entries of the sine table; 736 is the most any setting needs

extern int speed;                    // -179..3: >= 0 plays speed+1 times faster, < 0 |speed|+1 times slower
extern int onspeed;                  // 1 = the speed setting applies, 0 = normal speed
extern int tone;                     // 0..62: sine of about 60*tone Hz, 0 = no shift
extern int ontone;                   // 1 = the tone shift applies
extern int vspeed;                   // |speed|, taken at the start of every stream buffer
extern double mnozitelj[MNOZ_SIZE];  // one period of the modulating sine
extern int mnoz_ima;                 // valid entries of mnozitelj: the sine period, samples
extern int mnoz_brojac;              // read index into mnozitelj, never reset

void playback_sine(int t);               // mnozitelj and mnoz_ima for tone t (1..62) at DSP_SPEED
void puni_playback(unsigned char* out);  // fills PLAYBUF samples of one stream buffer
