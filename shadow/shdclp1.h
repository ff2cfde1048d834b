// The forward projection of the cap polygon at hand (shdclppl.h).
#pragma once

// The part in front of the near plane, with the points whose shadow runs away from the viewer
// projected onto the plane; 0, or 1 after a failed write.
int projectForward();
