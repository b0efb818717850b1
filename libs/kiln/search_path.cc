/*
 * Holds an ordered list of directories that is read from and written as colon-separated text.
 * Additions go through add_directory, which skips empty and already listed entries, so the first
 * mention of a directory fixes its place in the order.
 */
#include "kiln/search_path.h"

#include <algorithm>

#include <glibmm/miscutils.h>

namespace Kiln {

Searchpath::Searchpath (std::string const& path)
{
	std::string::size_type start = 0;
	// With "/a:/b" start goes 0, 3, 6 and the loop ends, 6 being past the size of 5.
	while (start <= path.size ()) {
		std::string::size_type colon = path.find (':', start);
		if (colon == std::string::npos) {
			colon = path.size ();
		}
		// Empty pieces add nothing: "/a::/b:" gives /a and /b.
		if (colon > start) {
			add_directory (path.substr (start, colon - start));
		}
		start = colon + 1;
	}
}

Searchpath::Searchpath (std::vector<std::string> const& paths)
{
	add_directories (paths);
}

std::string
Searchpath::to_string () const
{
	std::string s;
	for (auto const& p : *this) {
		if (!s.empty ()) {
			s += ':';
		}
		s += p;
	}
	return s;
}

Searchpath&
Searchpath::operator+= (Searchpath const& spath)
{
	return add_directories (spath);
}

Searchpath&
Searchpath::operator+= (std::string const& directory_path)
{
	return add_directory (directory_path);
}

Searchpath
Searchpath::operator+ (Searchpath const& spath) const
{
	Searchpath r (*this);
	r += spath;
	return r;
}

Searchpath
Searchpath::operator+ (std::string const& directory_path) const
{
	Searchpath r (*this);
	r += directory_path;
	return r;
}

Searchpath&
Searchpath::add_directory (std::string const& directory_path)
{
	// The comparison is by text alone, so "/a" and "/a/" count as two directories.
	if (!directory_path.empty () && !contains (directory_path)) {
		push_back (directory_path);
	}
	return *this;
}

Searchpath&
Searchpath::add_directories (std::vector<std::string> const& paths)
{
	for (auto const& p : paths) {
		add_directory (p);
	}
	return *this;
}

Searchpath&
Searchpath::add_subdirectory_to_paths (std::string const& subdir)
{
	for (auto& p : *this) {
		p = Glib::build_filename (p, subdir);
	}
	return *this;
}

bool
Searchpath::contains (std::string const& path) const
{
	return std::find (begin (), end (), path) != end ();
}

void
Searchpath::remove_directory (std::string const& directory_path)
{
	// remove moves the kept entries forward in their order, and erase cuts off what is left behind
	// them.
	erase (std::remove (begin (), end (), directory_path), end ());
}

} // namespace Kiln
