#pragma once

#include "Scripting/Host/String.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Coral {

// A method name numbered once per process, so that a call by name costs no text lookup on the
// managed side. Names used per frame are kept as constants. Main thread only, like all script calls.
class MethodName
{
public:
	explicit MethodName(std::string_view name);

	int32_t Id() const { return m_Id; }
	const std::string& Text() const { return *m_Text; }
	// The managed side reads the text only the first time it sees the number; it does not free it.
	String Managed() const { return { const_cast<char16_t*>(m_Wide->data()), int32_t(m_Wide->size()) }; }

private:
	int32_t m_Id;
	const std::string* m_Text;
	const std::u16string* m_Wide;
};

}
