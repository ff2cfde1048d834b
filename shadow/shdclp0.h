// The backward projection of the cap polygon at hand (shdclppl.h).
#pragma once

// The points whose shadow runs toward the viewer projected onto the near plane; 0, or 1 after a
// failed write.
int projectBackward();
