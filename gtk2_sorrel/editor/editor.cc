#include "editor/editor.h"

#include "kiln/xml++.h"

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
