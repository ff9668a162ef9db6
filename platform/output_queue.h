// How much sound the graphics library's ALSA output has queued: its writes to the sound
// device pass through here (the program exports the ALSA call, so that the library's
// output module finds it first), and after each one the device's delay is noted.
#pragma once

// Seconds until a sample the library mixes next leaves the sound device, as the device
// counted its queue at the library's last write; 0 when nothing is queued or no write
// was seen.
double output_queued();
// When (CLOCK_REALTIME seconds) the first frame of the library's last write into the
// device's empty queue leaves; 0 when none was seen.
double output_restarted();
