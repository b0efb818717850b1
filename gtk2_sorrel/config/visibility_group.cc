#include "config/visibility_group.h"

#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/menu.h>

#include "kiln/file_utils.h"
#include "kiln/xml++.h"

#include "config/utils.h"

VisibilityGroup::VisibilityGroup (std::string const& name)
	: _xml_property_name (name)
	, _ignore_list_view_change (false)
{
}

void
VisibilityGroup::add (Gtk::Widget* widget, std::string const& id, std::string const& name, bool visible,
		      boost::function<boost::optional<bool> ()> override_)
{
	Member m;
	m.widget = widget;
	m.id = id;
	m.name = name;
	m.visible = visible;
	m.override = override_;
	_members.push_back (m);
}

bool
VisibilityGroup::button_press_event (GdkEventButton* ev)
{
	if (ev->button != 3) {
		return false;
	}

	Gtk::Menu* m = SORREL_UI_UTILS::shared_popup_menu ();
	for (size_t i = 0; i < _members.size (); ++i) {
		Gtk::CheckMenuItem* item = Gtk::manage (new Gtk::CheckMenuItem (_members[i].name));
		/* the mark first, then the handler: building toggles nothing */
		item->set_active (_members[i].visible);
		item->signal_activate ().connect (sigc::bind (sigc::mem_fun (*this, &VisibilityGroup::toggle), i));
		item->show ();
		m->append (*item);
	}
	m->popup (1, ev->time);
	return true;
}

void
VisibilityGroup::toggle (size_t i)
{
	_members[i].visible = !_members[i].visible;
	update ();
}

void
VisibilityGroup::set_state (XMLNode const& node)
{
	XMLProperty const* p = node.property (_xml_property_name);
	if (!p) {
		return;
	}
	set_state (p->value ());
}

void
VisibilityGroup::set_state (std::string v)
{
	for (Member& m : _members) {
		m.visible = false;
	}
	while (true) {
		std::string::size_type const comma = v.find (',');
		std::string const segment = v.substr (0, comma);
		for (Member& m : _members) {
			if (segment == m.id) {
				m.visible = true;
			}
		}
		if (comma == std::string::npos) {
			break;
		}
		v = v.substr (comma + 1);
	}
	update ();
}

std::string
VisibilityGroup::get_state_value () const
{
	std::string result;
	for (Member const& m : _members) {
		if (m.visible) {
			if (!result.empty ()) {
				result += ',';
			}
			result += m.id;
		}
	}
	return result;
}

bool
VisibilityGroup::should_actually_be_visible (Member const& m) const
{
	if (m.override) {
		boost::optional<bool> const o = m.override ();
		if (o) {
			return o.get ();
		}
	}
	return m.visible;
}

void
VisibilityGroup::update ()
{
	for (Member const& m : _members) {
		if (!m.widget) {
			continue;
		}
		if (should_actually_be_visible (m)) {
			m.widget->show ();
		} else {
			m.widget->hide ();
		}
	}
	update_list_view ();
	VisibilityChanged (); /* EMIT SIGNAL */
}

void
VisibilityGroup::update_list_view ()
{
	if (!_model) {
		return;
	}
	_ignore_list_view_change = true;
	_model->clear ();
	for (size_t i = 0; i < _members.size (); ++i) {
		Gtk::TreeModel::iterator j = _model->append ();
		Gtk::TreeModel::Row row = *j;
		row[_model_columns.visible] = _members[i].visible;
		row[_model_columns.name] = _members[i].name;
		row[_model_columns.member] = (int) i;
	}
	_ignore_list_view_change = false;
}

Gtk::TreeView*
VisibilityGroup::list_view ()
{
	_model = Gtk::ListStore::create (_model_columns);
	update_list_view ();

	Gtk::TreeView* v = Gtk::manage (new Gtk::TreeView (_model));
	v->set_headers_visible (false);
	v->append_column ("", _model_columns.visible);
	v->append_column ("", _model_columns.name);

	Gtk::CellRendererToggle* visible_cell =
		dynamic_cast<Gtk::CellRendererToggle*> (v->get_column_cell_renderer (0));
	visible_cell->property_activatable () = true;
	visible_cell->signal_toggled ().connect (sigc::mem_fun (*this, &VisibilityGroup::list_view_visible_changed));
	return v;
}

void
VisibilityGroup::list_view_visible_changed (std::string const& path)
{
	if (_ignore_list_view_change) {
		return;
	}
	Gtk::TreeModel::iterator i = _model->get_iter (path);
	if (!i) {
		return;
	}
	int const idx = (*i)[_model_columns.member];
	if (idx < 0 || (size_t) idx >= _members.size ()) {
		return;
	}
	_members[idx].visible = !_members[idx].visible;
	(*i)[_model_columns.visible] = _members[idx].visible;
	update ();
}

std::string
VisibilityGroup::remove_element (std::string const& from, std::string const& element)
{
	std::vector<std::string> s;
	std::string result;
	Kiln::split (from, s, ',');
	for (std::string const& piece : s) {
		if (piece == element) {
			continue;
		}
		if (!result.empty ()) {
			result += ',';
		}
		result += piece;
	}
	return result;
}

std::string
VisibilityGroup::add_element (std::string const& from, std::string const& element)
{
	std::vector<std::string> s;
	Kiln::split (from, s, ',');
	for (std::string const& piece : s) {
		if (piece == element) {
			return from;
		}
	}
	return from.empty () ? element : from + "," + element;
}
