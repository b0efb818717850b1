/* Kiln::Searchpath: an ordered list of folders to look for files in,
   written as one text with ':' between the folders.

   A plain value type; any thread. */

#ifndef KILN_SEARCH_PATH_H
#define KILN_SEARCH_PATH_H

#include <string>
#include <vector>

namespace Kiln {

class Searchpath : public std::vector<std::string>
{
public:
	Searchpath () {}
	/* splits at ':'; empty pieces are dropped. Implicit, so that a path
	   text or a folder list can be passed wherever a Searchpath is taken. */
	Searchpath (std::string const& search_path);
	Searchpath (std::vector<std::string> const& paths);

	/* the folders joined with ':' */
	std::string to_string () const;

	Searchpath& operator+= (Searchpath const& spath);
	Searchpath& operator+= (std::string const& directory_path);
	Searchpath operator+ (Searchpath const& spath) const;
	Searchpath operator+ (std::string const& directory_path) const;

	/* adds a folder unless it is already there */
	Searchpath& add_directory (std::string const& directory_path);
	Searchpath& add_directories (std::vector<std::string> const& paths);

	/* replaces every folder F by F/subdir */
	Searchpath& add_subdirectory_to_paths (std::string const& subdir);

	bool contains (std::string const& path) const;
	void remove_directory (std::string const& directory_path);
};

} // namespace Kiln

#endif
