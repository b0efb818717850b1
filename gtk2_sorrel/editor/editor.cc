#include "editor/editor.h"

#include <algorithm>

#include "kiln/xml++.h"
#include "sorrel/location.h"
#include "sorrel/session.h"

#include "app/sorrel_ui.h"

Editor::Editor ()
	: PublicEditor (_content_hbox)
{
	_content_hbox.set_name ("EditorWindow");
	if (SORREL_UI* ui = SORREL_UI::instance ()) {
		set_state (*ui->editor_settings (), Kiln::Stateful::loading_state_version);
	}
}

Editor::~Editor () {}

void
Editor::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
}

XMLNode&
Editor::get_state ()
{
	XMLNode* node = new XMLNode ("Editor");
	node->add_child_nocopy (Tabbable::get_state ());
	return *node;
}

int
Editor::set_state (XMLNode const& node, int version)
{
	return Tabbable::set_state (node, version);
}

void
Editor::goto_nth_marker (int n)
{
	if (!_session || n < 0) {
		return;
	}
	std::vector<SORREL::samplepos_t> marks;
	for (SORREL::Location* l : _session->locations ()->list ()) {
		if (l->is_mark ()) {
			marks.push_back (l->start ());
		}
	}
	std::sort (marks.begin (), marks.end ());
	if (n < (int) marks.size ()) {
		_session->request_locate (marks[n], SORREL::RollIfAppropriate, SORREL::TRS_UI);
	}
}
