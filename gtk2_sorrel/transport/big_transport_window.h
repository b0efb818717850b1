/* BigTransportWindow: the floating transport controls, built by the
 * "big-transport" window proxy's creator, which then hands it the
 * current session.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include "config/sorrel_window.h"
#include "transport/transport_control_ui.h"

class BigTransportWindow : public SorrelWindow
{
public:
	BigTransportWindow ();

	void set_session (SORREL::Session*);

protected:
	void on_unmap ();
	bool on_key_press_event (GdkEventKey*);

private:
	TransportControlUI transport_ctrl;
};
