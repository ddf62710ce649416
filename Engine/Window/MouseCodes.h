#pragma once

#include <cstdint>

namespace Zelvane {

// Mouse buttons as the window library numbers them.
using MouseCode = uint16_t;

namespace Mouse {
enum : MouseCode
{
	Button0 = 0, Button1, Button2, Button3, Button4, Button5, Button6, Button7,

	ButtonLeft = Button0,
	ButtonRight = Button1,
	ButtonMiddle = Button2,
};
}

}
