// A seam that the check gives no rooms.
#pragma once
