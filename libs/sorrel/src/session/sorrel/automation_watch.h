/* AutomationWatch: the engine's watcher of automation writes for the
 * session the GUI shows. The controls note their Write, Touch and Latch
 * passes themselves while the transport rolls (see AutomationControl);
 * the watch keeps a pass from outliving its session: when the session is
 * unbound, or goes, every control's noted values reach its list, held
 * touches end and open passes finish at the transport's position.
 *
 * The GUI thread. */
#pragma once

#include "sorrel/session_handle.h"

namespace SORREL {

class AutomationWatch : public SessionHandlePtr
{
public:
	static AutomationWatch& instance ();

	void set_session (Session*) override;
	void session_going_away () override;

private:
	AutomationWatch () {}
	void finish_passes ();
};

} // namespace SORREL
