// A room above numbers/ in the order.
#pragma once
