/* EnvironmentalProtectionAgency: keeps a copy of the process environment
   and puts it back, so that child processes can be started with the
   environment the program was given rather than the one its bundle set-up
   made. With an environment variable name, the saved environment is read
   from that variable instead: one NAME=VALUE entry per line.

   export_search_path appends a bundle folder to a search-path variable.

   Both change the process environment, which is not thread-safe: use them
   at start-up before other threads run, or while no other thread reads the
   environment. They allocate. */

#ifndef KILN_EPA_H
#define KILN_EPA_H

#include <map>
#include <string>

namespace Kiln {

class EnvironmentalProtectionAgency
{
public:
	/* saves the environment now; an armed agency restores it when destroyed */
	explicit EnvironmentalProtectionAgency (bool arm = true, std::string const& envname = std::string ());
	~EnvironmentalProtectionAgency ();

	void arm () { _armed = true; }
	void disarm () { _armed = false; }

	void save ();
	/* replaces the whole environment by the saved one */
	void restore () const;

	std::map<std::string, std::string> const& saved () const { return _saved; }

	static EnvironmentalProtectionAgency* get_global_epa () { return _global_epa; }
	static void set_global_epa (EnvironmentalProtectionAgency* epa) { _global_epa = epa; }

	/* the process-wide agency, installed at start-up; not owned here */
	static EnvironmentalProtectionAgency* _global_epa;

private:
	bool _armed;
	std::string _envname;
	std::map<std::string, std::string> _saved;
};

/* Appends base_dir + dir to the ':'-separated variable (setting it when
   unset) unless that folder is already on it. */
void export_search_path (std::string const& base_dir, char const* varname, char const* dir);

} // namespace Kiln

#endif
