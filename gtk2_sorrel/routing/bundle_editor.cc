/*
 * Edits a user bundle in place: the name field, the direction choice and the grid write straight
 * to the shared Bundle, with no copy to go back to. In the grid, side 0 lists the ports on offer
 * and side 1 holds the edited bundle alone. Setting a cell copies port names from a side 0 channel
 * into a bundle channel, and get_state compares the two again. A change of direction empties the
 * channels and sets up the lists anew.
 */
#include "routing/bundle_editor.h"

#include <algorithm>

#include <gtkmm/alignment.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "sorrel/session.h"

#include "config/i18n.h"
#include "config/utils.h"

using boost::shared_ptr;
using SORREL::Bundle;
using SORREL::BundleChannel;
using SORREL::DataType;

// The lists are set up here because virtual calls reach this class's overrides only once the
// PortMatrix part is built. _port_group must exist by then, as setup_ports (1) uses it.
BundleEditorMatrix::BundleEditorMatrix (Gtk::Window* parent, SORREL::Session* s, shared_ptr<Bundle> b)
	: PortMatrix (parent, s, DataType::NIL)
	, _bundle (b)
{
	_port_group.reset (new PortGroup (""));
	_port_group->add_bundle (_bundle);
	setup_all_ports ();
	init ();
}

void
BundleEditorMatrix::setup_ports (int side)
{
	if (side == 1) {
		_side_lists[1].clear ();
		_side_lists[1].add_group (_port_group);
		return;
	}
	/* the ports the bundle's channels may take: of its direction, never itself */
	_side_lists[0].suspend_signals ();
	// Both calls stay between suspend and resume, so that the list isn't announced while it still
	// holds _bundle itself.
	_side_lists[0].gather (_session, DataType::NIL, _bundle->ports_are_inputs (), true, only_bundles ());
	_side_lists[0].remove_bundle (_bundle);
	_side_lists[0].resume_signals ();
}

// c[0] is the channel picked from, c[1] the bundle's channel that changes. A cell stands for all
// ports of c[0]: if it has two, both are added or removed.
void
BundleEditorMatrix::set_state (BundleChannel c[2], bool s)
{
	for (std::string const& p : c[0].bundle->channel_ports (c[0].channel)) {
		if (s) {
			c[1].bundle->add_port_to_channel (c[1].channel, p);
		} else {
			c[1].bundle->remove_port_from_channel (c[1].channel, p);
		}
	}
}

PortMatrixNode::State
BundleEditorMatrix::get_state (BundleChannel c[2]) const
{
	if (!c[0].bundle || !c[1].bundle || c[0].bundle->n_total () == 0 || c[1].bundle->n_total () == 0) {
		return PortMatrixNode::STATE_UNASSOCIATED;
	}
	std::vector<std::string> const ours = c[0].bundle->channel_ports (c[0].channel);
	// Without this test an empty channel would fall through the loop below and count as
	// associated.
	if (ours.empty ()) {
		return PortMatrixNode::STATE_UNASSOCIATED;
	}
	std::vector<std::string> const theirs = c[1].bundle->channel_ports (c[1].channel);
	// All ports must be there: with ours {a, b} and theirs {a}, b is missing and the cell is
	// unassociated. Extra ports in theirs don't matter.
	for (std::string const& p : ours) {
		if (std::find (theirs.begin (), theirs.end (), p) == theirs.end ()) {
			return PortMatrixNode::STATE_UNASSOCIATED;
		}
	}
	return PortMatrixNode::STATE_ASSOCIATED;
}

bool
BundleEditorMatrix::can_add_channels (shared_ptr<Bundle> b) const
{
	return b == _bundle || PortMatrix::can_add_channels (b);
}

// Other bundles go to the base class. For the edited one, cancelling changes nothing; accepting
// adds a channel of type t and refills side 1.
void
BundleEditorMatrix::add_channel (shared_ptr<Bundle> b, DataType t)
{
	if (b != _bundle) {
		PortMatrix::add_channel (b, t);
		return;
	}
	NameChannelDialog d;
	if (d.run () == Gtk::RESPONSE_ACCEPT) {
		_bundle->add_channel (d.get_name (), t);
		setup_ports (1);
	}
}

bool
BundleEditorMatrix::can_remove_channels (shared_ptr<Bundle> b) const
{
	return b == _bundle || PortMatrix::can_remove_channels (b);
}

void
BundleEditorMatrix::remove_channel (BundleChannel bc)
{
	if (bc.bundle != _bundle) {
		PortMatrix::remove_channel (bc);
		return;
	}
	_bundle->remove_channel ((uint32_t) bc.channel);
	setup_ports (1);
}

bool
BundleEditorMatrix::can_rename_channels (shared_ptr<Bundle> b) const
{
	return b == _bundle;
}

void
BundleEditorMatrix::rename_channel (BundleChannel bc)
{
	NameChannelDialog d (bc.bundle, (uint32_t) bc.channel);
	/* the grid follows the bundle's change notice */
	if (d.run () == Gtk::RESPONSE_ACCEPT) {
		bc.bundle->set_channel_name ((uint32_t) bc.channel, d.get_name ());
	}
}

std::string
BundleEditorMatrix::disassociation_verb () const
{
	return _ ("Disassociate");
}

// _matrix is declared before _bundle and so built first, which is why it is given the parameter b,
// not the member.
BundleEditor::BundleEditor (SORREL::Session* s, shared_ptr<SORREL::UserBundle> b)
	: SorrelDialog (_ ("Edit Bundle"), false, false)
	, _matrix (this, s, b)
	, _bundle (b)
{
	Gtk::Table* t = Gtk::manage (new Gtk::Table (2, 2));
	t->set_spacings (4);

	Gtk::Label* name = Gtk::manage (new Gtk::Label (_ ("Name:")));
	name->set_alignment (1, 0.5);
	t->attach (*name, 0, 1, 0, 1, Gtk::FILL, Gtk::FILL);
	t->attach (_name, 1, 2, 0, 1);

	Gtk::Label* dir = Gtk::manage (new Gtk::Label (_ ("Direction:")));
	dir->set_alignment (1, 0.5);
	t->attach (*dir, 0, 1, 1, 2, Gtk::FILL, Gtk::FILL);
	Gtk::Alignment* a = Gtk::manage (new Gtk::Alignment (0, 0.5, 0, 1));
	a->add (_input_or_output);
	t->attach (*a, 1, 2, 1, 2);

	_name.set_text (_bundle->name ());
	_name.signal_changed ().connect (sigc::mem_fun (*this, &BundleEditor::name_changed));

	_input_or_output.append_text (_ ("Destination"));
	_input_or_output.append_text (_ ("Source"));
	_input_or_output.set_active_text (_bundle->ports_are_inputs () ? _ ("Destination") : _ ("Source"));
	/* only now: the first choice changes nothing */
	_input_or_output.signal_changed ().connect (sigc::mem_fun (*this, &BundleEditor::input_or_output_changed));

	get_vbox ()->pack_start (*t, false, false);
	get_vbox ()->pack_start (_matrix, true, true);
	get_vbox ()->set_spacing (4);

	// The true puts this handler after the window's own, so a key that the name field consumes
	// doesn't reach the grid.
	signal_key_press_event ().connect (sigc::mem_fun (_matrix, &PortMatrix::key_press), true);
	show_all ();
}

void
BundleEditor::name_changed ()
{
	_bundle->set_name (_name.get_text ());
}

void
BundleEditor::input_or_output_changed ()
{
	/* the ports of the other direction cannot stay */
	std::vector<Bundle::Channel> emptied;
	// Carries over each channel's name and type but not its ports: L and R come out as L and R,
	// both empty.
	for (uint32_t c = 0; c < _bundle->n_total (); ++c) {
		emptied.push_back (Bundle::Channel (_bundle->channel_name (c), _bundle->channel_type (c)));
	}
	// Emptied before the direction flips, so the bundle never holds old ports under the new
	// direction. The lists come last because setup_ports (0) gathers by ports_are_inputs ().
	_bundle->set_channels (emptied);
	_bundle->set_ports_are_inputs (_input_or_output.get_active_text () != _ ("Source"));
	_matrix.setup_all_ports ();
}

void
BundleEditor::on_show ()
{
	SorrelDialog::on_show ();
	std::pair<uint32_t, uint32_t> const m = _matrix.max_size ();
	SORREL_UI_UTILS::resize_window_to_proportion_of_monitor (this, m.first, m.second);
}

void
BundleEditor::on_map ()
{
	_matrix.setup_all_ports ();
	SorrelDialog::on_map ();
}

NameChannelDialog::NameChannelDialog ()
	: SorrelDialog (_ ("Add Channel"))
	, _adding (true)
{
	setup ();
}

NameChannelDialog::NameChannelDialog (shared_ptr<Bundle> b, uint32_t channel)
	: SorrelDialog (_ ("Rename Channel"))
	, _adding (false)
{
	_name.set_text (b->channel_name (channel));
	setup ();
}

void
NameChannelDialog::setup ()
{
	Gtk::HBox* box = Gtk::manage (new Gtk::HBox ());
	box->pack_start (*Gtk::manage (new Gtk::Label (_ ("Name"))));
	box->pack_start (_name);
	// Enter in the field triggers the default button, which set_default_response below makes the
	// accepting one.
	_name.set_activates_default (true);
	get_vbox ()->pack_end (*box);
	box->show_all ();

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (_adding ? Gtk::Stock::ADD : Gtk::Stock::APPLY, Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);
}

std::string
NameChannelDialog::get_name () const
{
	return _name.get_text ();
}
