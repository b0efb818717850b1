/* PublicEditor: what the rest of the program knows of the editor. It is a
 * tabbable view with a session. */
#pragma once

#include "controls/tabbable.h"
#include "sorrel/session_handle.h"

class PublicEditor : public SorrelWidgets::Tabbable, public SORREL::SessionHandlePtr
{
public:
	/* the contents are the editor's; only the reference is kept */
	explicit PublicEditor (Gtk::Widget& contents);
	virtual ~PublicEditor ();

	static PublicEditor* instance () { return _instance; }

	/* a newly allocated node the caller adopts */
	virtual XMLNode& get_state () = 0;
	virtual int set_state (XMLNode const&, int version) = 0;

	/* locates to the nth mark in position order, from 0; none for a
	 * number out of range */
	virtual void goto_nth_marker (int nth) = 0;

private:
	static PublicEditor* _instance;
};
