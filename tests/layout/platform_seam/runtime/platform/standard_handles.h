// A seam with its rooms.
#pragma once
