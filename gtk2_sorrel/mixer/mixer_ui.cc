#include "mixer/mixer_ui.h"

#include "kiln/xml++.h"

#include "app/i18n.h"
#include "app/sorrel_ui.h"
#include "mixer/mixer_strip.h"

Mixer_UI* Mixer_UI::_instance = 0;

Mixer_UI*
Mixer_UI::instance ()
{
	if (!_instance) {
		_instance = new Mixer_UI;
	}
	return _instance;
}

Mixer_UI::Mixer_UI ()
	: Tabbable (content_box, _ ("Mixer"), true)
{
	content_box.set_name ("MixerWindow");
	if (SORREL_UI* ui = SORREL_UI::instance ()) {
		set_state (*ui->mixer_settings (), Kiln::Stateful::loading_state_version);
	}
}

Mixer_UI::~Mixer_UI ()
{
	/* the content box is a member: out of its notebook or window first */
	take_out_of_parent ();
	if (_instance == this) {
		_instance = 0;
	}
}

void
Mixer_UI::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
}

XMLNode&
Mixer_UI::get_state ()
{
	XMLNode* node = new XMLNode ("Mixer");
	node->add_child_nocopy (Tabbable::get_state ());
	return *node;
}

int
Mixer_UI::set_state (XMLNode const& node, int version)
{
	return Tabbable::set_state (node, version);
}

void
Mixer_UI::hide_strip (MixerStrip* s)
{
	s->hide ();
}

void
Mixer_UI::set_strip_width (Width, bool)
{
	/* strips are always laid out wide */
}

void
Mixer_UI::toggle_strip_eqs ()
{
	_show_strip_eqs = !_show_strip_eqs;
}

void
Mixer_UI::toggle_strip_bus ()
{
	_show_strip_bus = !_show_strip_bus;
}

void
Mixer_UI::toggle_strip_ctrls ()
{
	_show_strip_ctrls = !_show_strip_ctrls;
}
