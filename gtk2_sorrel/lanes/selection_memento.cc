/*
 * Packs the editor's view settings and the selection's own state node into one tree, and on the
 * way back applies whichever of them can be read, so an incomplete node restores in part rather
 * than failing.
 */
#include "lanes/selection_memento.h"

#include <cmath>

#include "kiln/string_convert.h"
#include "kiln/xml++.h"

#include "config/editing.h"
#include "lanes/public_editor.h"
#include "lanes/selection.h"

XMLNode&
SelectionMemento::get_state ()
{
	XMLNode* node = new XMLNode ("SelectionMemento");
	PublicEditor* editor = PublicEditor::instance ();
	std::string text;
	node->set_property ("mouse-mode", std::string (Editing::mousemodestrs[editor->current_mouse_mode ()]));
	if (Kiln::int64_to_string (editor->get_current_zoom (), text)) {
		node->set_property ("zoom", text);
	}
	if (Kiln::int64_to_string (editor->leftmost_sample (), text)) {
		node->set_property ("left-frame", text);
	}
	if (Kiln::double_to_string (editor->get_y_origin (), text)) {
		node->set_property ("y-origin", text);
	}
	// Selection::get_state makes a new node on every call, so it can go into the tree without a
	// copy.
	node->add_child_nocopy (editor->get_selection ().get_state ());
	return *node;
}

int
SelectionMemento::set_state (XMLNode const& node, int)
{
	if (node.name () != "SelectionMemento") {
		return -1;
	}
	PublicEditor* editor = PublicEditor::instance ();
	std::string text;

	if (node.get_property ("mouse-mode", text)) {
		editor->set_mouse_mode (Editing::str2mousemode (text), true);
	}
	float zoom;
	if (node.get_property ("zoom", text) && Kiln::string_to_float (text, zoom)) {
		editor->reset_zoom (llrintf (zoom));
	}
	int64_t pos;
	if (node.get_property ("left-frame", text) && Kiln::string_to_int64 (text, pos)) {
		// A negative origin is raised to zero: -480 becomes 0.
		editor->reset_x_origin (std::max<int64_t> (pos, 0));
	}
	double y_origin;
	if (node.get_property ("y-origin", text) && Kiln::string_to_double (text, y_origin)) {
		editor->reset_y_origin (y_origin);
	}
	for (XMLNode const* c : node.children ()) {
		// A child with another name makes the selection return -1 before it clears anything; that
		// result is dropped here.
		editor->get_selection ().set_state (*c, Kiln::Stateful::current_state_version);
	}
	return 0;
}
