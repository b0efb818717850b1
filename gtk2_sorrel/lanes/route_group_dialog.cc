#include "lanes/route_group_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_route_groups.h"

#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "config/utils.h"
#include "lanes/group_tabs.h"

namespace {
/* "1" -> "2", "Drums 9" -> "Drums 10", "Drums" -> "Drums 1" */
std::string
bump_name_number (std::string const& name)
{
	size_t d = name.size ();
	while (d > 0 && isdigit ((unsigned char) name[d - 1])) {
		--d;
	}
	if (d == name.size ()) {
		return name + " 1";
	}
	return name.substr (0, d) + std::to_string (std::stoul (name.substr (d)) + 1);
}
} // namespace

RouteGroupDialog::RouteGroupDialog (SORREL::RouteGroup* g, bool creating_new)
	: SorrelDialog (_ ("Track/bus Group"), false, false)
	, _group (g)
	, _initial_name (g->name ())
	, _active (_ ("Active"))
	, _gain (_ ("Gain"))
	, _relative (_ ("Relative"))
	, _mute (_ ("Muting"))
	, _solo (_ ("Soloing"))
	, _rec_enable (_ ("Record enable"))
	, _select (_ ("Selection"))
	, _route_active (_ ("Active state"))
	, _share_color (_ ("Color"))
	, _share_monitoring (_ ("Monitoring"))
	, _marten_assign (_ ("Marten Assignments"))
{
	set_skip_taskbar_hint (true);
	set_resizable (true);
	set_name ("RouteGroupDialog");

	get_vbox ()->set_spacing (4);
	Gtk::VBox* main = Gtk::manage (new Gtk::VBox);
	main->set_spacing (18);
	main->set_border_width (5);
	Gtk::VBox* options = Gtk::manage (new Gtk::VBox);
	options->set_spacing (4);
	Gtk::HBox* name_row = Gtk::manage (new Gtk::HBox);
	name_row->set_spacing (6);
	Gtk::Label* nl = Gtk::manage (new Gtk::Label (_ ("Name:")));
	nl->set_alignment (0, 0.5);
	name_row->pack_start (*nl, false, false);
	name_row->pack_start (_name, true, true);
	options->pack_start (*name_row, false, false);
	options->pack_start (_active, false, false);
	Gtk::HBox* color_row = Gtk::manage (new Gtk::HBox);
	color_row->set_spacing (12);
	Gtk::Label* cl = Gtk::manage (new Gtk::Label (_ ("Color")));
	cl->set_alignment (0, 0.5);
	color_row->pack_start (*cl, false, false);
	color_row->pack_start (_color, false, false);
	options->pack_start (*color_row, false, false);
	main->pack_start (*options, false, false);

	Gtk::VBox* sharing = Gtk::manage (new Gtk::VBox);
	sharing->set_spacing (6);
	Gtk::Label* sl = Gtk::manage (new Gtk::Label);
	sl->set_markup (_ ("<b>Sharing</b>"));
	sl->set_alignment (0, 0.5);
	sharing->pack_start (*sl, false, false);
	Gtk::Table* table = Gtk::manage (new Gtk::Table (11, 4, false));
	table->set_row_spacings (6);
	Gtk::Label* indent = Gtk::manage (new Gtk::Label);
	indent->set_padding (8, 0);
	table->attach (*indent, 0, 1, 0, 8, Gtk::FILL, Gtk::FILL, 0, 0);
	table->attach (_gain, 1, 3, 1, 2, Gtk::FILL, Gtk::FILL, 0, 0);
	table->attach (*Gtk::manage (new Gtk::Label), 1, 2, 2, 3, Gtk::FILL, Gtk::FILL, 0, 0);
	table->attach (_relative, 2, 3, 2, 3, Gtk::FILL, Gtk::FILL, 0, 0);
	int row = 3;
	for (Gtk::CheckButton* b : { &_mute, &_solo, &_rec_enable, &_select, &_route_active, &_share_color,
				     &_share_monitoring, &_marten_assign }) {
		table->attach (*b, 1, 3, row, row + 1, Gtk::FILL, Gtk::FILL, 0, 0);
		++row;
	}
	sharing->pack_start (*table, false, false);
	main->pack_start (*sharing, false, false);
	get_vbox ()->pack_start (*main, false, false);

	_active.set_active (g->is_active ());
	_gain.set_active (g->is_gain ());
	_relative.set_active (g->is_relative ());
	_mute.set_active (g->is_mute ());
	_solo.set_active (g->is_solo ());
	_rec_enable.set_active (g->is_recenable ());
	_select.set_active (g->is_select ());
	_route_active.set_active (g->is_route_active ());
	_share_color.set_active (g->is_color ());
	_share_monitoring.set_active (g->is_monitoring ());
	_marten_assign.set_active (g->is_marten_assign ());
	Gdk::Color c;
	SORREL_UI_UTILS::set_color_from_rgba (c, GroupTabs::group_color (g));
	_color.set_color (c);

	if (g->name ().empty ()) {
		_initial_name = "1";
		while (!unique_name (_initial_name)) {
			_initial_name = bump_name_number (_initial_name);
		}
		_name.set_text (_initial_name);
		update ();
	} else {
		_name.set_text (g->name ());
	}

	_name.signal_activate ().connect (sigc::bind (sigc::mem_fun (*this, &Gtk::Dialog::response), Gtk::RESPONSE_OK));
	_name.signal_changed ().connect (sigc::mem_fun (*this, &RouteGroupDialog::update));
	_active.signal_toggled ().connect (sigc::mem_fun (*this, &RouteGroupDialog::update));
	_color.signal_color_set ().connect (sigc::mem_fun (*this, &RouteGroupDialog::update));
	for (Gtk::CheckButton* b : { &_gain, &_relative, &_mute, &_solo, &_rec_enable, &_select, &_route_active,
				     &_share_color, &_share_monitoring, &_marten_assign }) {
		b->signal_toggled ().connect (sigc::mem_fun (*this, &RouteGroupDialog::update));
	}
	_gain.signal_toggled ().connect (sigc::mem_fun (*this, &RouteGroupDialog::gain_toggled));
	gain_toggled ();

	if (creating_new) {
		add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
		add_button (Gtk::Stock::NEW, Gtk::RESPONSE_OK);
		set_default_response (Gtk::RESPONSE_OK);
	}
	show_all_children ();
}

void
RouteGroupDialog::update ()
{
	_group->set_active (_active.get_active ());
	_group->set_gain (_gain.get_active ());
	_group->set_relative (_relative.get_active ());
	_group->set_mute (_mute.get_active ());
	_group->set_solo (_solo.get_active ());
	_group->set_recenable (_rec_enable.get_active ());
	_group->set_select (_select.get_active ());
	_group->set_route_active (_route_active.get_active ());
	_group->set_color_shared (_share_color.get_active ());
	_group->set_monitoring (_share_monitoring.get_active ());
	_group->set_marten_assign (_marten_assign.get_active ());
	_group->set_name (_name.get_text ());
	GroupTabs::set_group_color (_group, SORREL_UI_UTILS::gdk_color_to_rgba (_color.get_color ()));
}

void
RouteGroupDialog::gain_toggled ()
{
	_relative.set_sensitive (_gain.get_active ());
}

bool
RouteGroupDialog::unique_name (std::string const& name) const
{
	if (name.empty ()) {
		return false;
	}
	for (SORREL::RouteGroup* g : _group->session ().groups ().list ()) {
		if (g != _group && g->name () == name) {
			return false;
		}
	}
	return true;
}

bool
RouteGroupDialog::name_check () const
{
	if (unique_name (_name.get_text ())) {
		return true;
	}
	SorrelMessageDialog msg (_ ("The group name is not unique. Please use a different name."), false,
				 Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
	msg.set_position (Gtk::WIN_POS_MOUSE);
	msg.run ();
	return false;
}
