/* The folder the server publishes, and the only way to a file in it: a
 * name from a request resolves (every link followed) to a place inside
 * the folder or is refused, and the file is opened without blocking (a
 * FIFO or device is refused, not waited on). Any thread; no state changes
 * after construction. */
#pragma once

#include <string>

namespace Mirvox {

class Docroot
{
public:
	enum Result { Ok, Outside, Missing, NotAFile, NotAFolder, Unreadable };

	/* false when the folder is not there */
	bool set (std::string const& folder);

	/* the folder as it was given: what the server reports */
	std::string const& given () const { return _given; }

	/* name: a path below the folder, '/'-separated, already decoded */
	Result open_file (std::string const& name, int& fd, std::string& resolved) const;
	Result folder (std::string const& name, std::string& resolved) const;
	/* a listed entry: inside (links followed) and a folder or a regular file */
	Result entry (std::string const& name, bool& is_folder) const;

	static char const* text (Result);
	static int http_status (Result);

private:
	Result resolve (std::string const& name, std::string& resolved) const;
	bool inside (std::string const& real) const;

	std::string _given;
	std::string _real; /* without a final '/', empty for "/" */
};

/* RFC 3986: every byte but letters, digits and "-._~" as %XX; keep_slash
 * leaves '/' as it is */
std::string url_encode (std::string const& s, bool keep_slash = false);
/* %XX decoded; '+' stays '+'; false for a broken escape or a NUL */
bool url_decode (std::string const& s, std::string& out);

} // namespace Mirvox
