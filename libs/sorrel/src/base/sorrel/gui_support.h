/* What the engine library offers its GUI beyond sessions and the engine:
 * the boot-message and GUI-idle signals, whether translations are on, and
 * the hand-over of an older version's configuration files.
 *
 * BootMessage and GUIIdle may be emitted from any non-audio thread; the
 * GUI connects them through its event loop. The file helpers run in the
 * main thread at start-up and do file I/O. */
#pragma once

#include <cstdint>
#include <string>

#include <boost/function.hpp>

#include <kiln/signals.h>

namespace SORREL {

/* a progress text for the start-up splash */
extern Kiln::Signal1<void, std::string> BootMessage;
/* asks the GUI to handle its pending events */
extern Kiln::Signal0<void> GUIIdle;

/* whether the program shows its texts translated; a change takes effect
 * at the next start. The setter is true when it changed the setting. */
bool translations_are_enabled ();
bool set_translations_enabled (bool);

/* Run-time profile flags that the GUI sets at start-up and tests later
 * (narrow screen, single-product build). Main thread. */
class RuntimeProfile
{
public:
	enum Element {
		SmallScreen = 0,
		SingleProduct = 2,
	};
	void set_small_screen () { _flags |= 1u << SmallScreen; }
	bool get_small_screen () const { return _flags & (1u << SmallScreen); }
	void set_single_product () { _flags |= 1u << SingleProduct; }
	bool get_single_product () const { return _flags & (1u << SingleProduct); }
	uint32_t flags () const { return _flags; }

private:
	uint32_t _flags = 0;
};

extern RuntimeProfile* Profile;

/* true when an older version left configuration files and this version
 * has none yet */
bool check_for_old_configuration_files ();
/* When check_for_old_configuration_files() holds, asks ask(old folder,
 * new folder, old version); on true copies the old files over. 1 when
 * files were copied, 0 otherwise. */
int handle_old_configuration_files (boost::function<bool (std::string const&, std::string const&, int)> ask);
/* the marker file that says this version ran before */
std::string been_here_before_path (int version = -1);

} // namespace SORREL
