#pragma once

#include <cctype>
#include <optional>
#include <string>

// The text after a log line's "[hh:mm:ss] " time stamp, or nothing when the line has none.
inline std::optional<std::string> AfterTimeStamp(const std::string& line)
{
	const std::string shape = "[00:00:00] ";
	if (line.size() < shape.size())
		return std::nullopt;
	for (size_t i = 0; i < shape.size(); i++)
	{
		const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
		if (shape[i] == '0' ? !digit : line[i] != shape[i])
			return std::nullopt;
	}
	return line.substr(shape.size());
}
