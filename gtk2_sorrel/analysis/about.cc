#include "analysis/about.h"

About::About ()
{
	set_program_name ("Marten Zeta");
	/* the box's own Close button only hides it: the proxy keeps it */
	signal_response ().connect (sigc::mem_fun (*this, &About::response_handler));
}

void
About::response_handler (int response)
{
	if (response == Gtk::RESPONSE_CANCEL) {
		hide ();
	}
}
