#pragma once
// Set-up for Mesa's software rasteriser (llvmpipe), which draws where no GPU is: on a machine
// of few cores it shares them with the thread that submits the drawing.

namespace siren {

/// Gives llvmpipe one rasteriser thread more than the CPUs this process may run on (its
/// affinity), unless the environment already sets LP_NUM_THREADS. With as many rasteriser
/// threads as cores, the thread that draws takes a core from one of them while it prepares
/// the next pass, and about one frame in ten came out 1.6-2 times late with the same picture.
/// Call it before the first OpenGL context is made and before other threads start (it sets an
/// environment variable, read when the driver opens). Other drivers ignore it; a no-op off
/// Linux.
void set_software_rasteriser_threads();

} // namespace siren
