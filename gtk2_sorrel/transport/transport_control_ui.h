/* TransportControlUI: the transport button bar (to start, to end, loop,
 * roll, stop, record) bound to the transport actions, showing whether the
 * session's transport rolls and whether it records. The transport bar and
 * the big transport window each hold one. GUI thread only.
 */
#pragma once

#include <gtkmm/box.h>

#include "controls/sorrel_button.h"
#include "kiln/scoped_connections.h"
#include "sorrel/session_handle.h"

class TransportControlUI : public Gtk::HBox, public SORREL::SessionHandlePtr
{
public:
	TransportControlUI ();

	/* binds the buttons to the actions; the actions must exist */
	void map_actions ();
	void set_session (SORREL::Session*);

	SorrelWidgets::SorrelButton goto_start_button;
	SorrelWidgets::SorrelButton goto_end_button;
	SorrelWidgets::SorrelButton auto_loop_button;
	SorrelWidgets::SorrelButton roll_button;
	SorrelWidgets::SorrelButton stop_button;
	SorrelWidgets::SorrelButton rec_button;

private:
	Kiln::ScopedConnectionList session_connections;

	void map_transport_state ();
};
