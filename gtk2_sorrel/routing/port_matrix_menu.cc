/* The routing grid's context menu and the disassociation behind it. */
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>

#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "kiln/compose.h"
#include "sorrel/io.h"

#include "config/i18n.h"
#include "config/sorrel_dialog.h"
#include "config/sorrel_message_dialog.h"
#include "config/utils.h"
#include "routing/port_matrix.h"
#include "routing/port_matrix_body.h"

using boost::shared_ptr;
using boost::weak_ptr;
using SORREL::Bundle;
using SORREL::BundleChannel;
using SORREL::DataType;

namespace {

/* a label made from a format shows at most 63 bytes, cut where no
 * character is split */
std::string
capped (std::string s)
{
	size_t const max = 63;
	if (s.size () <= max) {
		return s;
	}
	size_t n = max;
	// s[n] is the first byte to be dropped. While it continues a UTF-8 character the cut moves
	// back to that character's start: with a two-byte character at 62 and 63, n becomes 62 and the
	// whole character goes.
	while (n > 0 && (s[n] & 0xc0) == 0x80) {
		--n;
	}
	return s.substr (0, n);
}

std::string
type_name (DataType t)
{
	return t.symbol () == DataType::MIDI ? _ ("MIDI") : _ ("audio");
}

// The menu item is managed, so the menu it is appended to owns it. Underscores in the label mark
// mnemonics, which is why callers escape names first. The returned pointer is for further
// settings, such as greying the item out.
Gtk::MenuItem*
append_item (Gtk::Menu& m, std::string const& label, std::function<void ()> f)
{
	Gtk::MenuItem* i = Gtk::manage (new Gtk::MenuItem (capped (label), true));
	i->signal_activate ().connect (f);
	m.append (*i);
	return i;
}

} // namespace

// Builds the menu afresh for one crossing: a submenu for each side that has a bundle, then the
// entries for the whole grid. popup() returns while the menu is still open, so the menu is kept in
// a member and deleted by the next call, not at the end of this one.
void
PortMatrix::popup_menu (BundleChannel column, BundleChannel row, uint32_t time)
{
	delete _context_menu;
	_context_menu = new Gtk::Menu;
	_context_menu->set_name ("SorrelContextMenu");

	// Ordered by side, because the disassociation entries need the side number to find the
	// opposite list.
	BundleChannel bc[2];
	bc[_column_side] = column;
	bc[_row_side] = row;

	std::string const verb = disassociation_verb ();
	bool any = false;
	for (int side = 0; side < 2; ++side) {
		shared_ptr<Bundle> b = bc[side].bundle;
		if (!b) {
			continue;
		}
		// The entries hold weak pointers, so an open menu does not keep a bundle alive. The
		// methods they call lock the pointer again and do nothing if the bundle has gone.
		weak_ptr<Bundle> w (b);
		// -1 when the position stands for the whole bundle, as it does while only bundles are
		// shown; the entries for a single channel then make way for those for the bundle.
		int const k = bc[side].channel;
		Gtk::Menu* sub = Gtk::manage (new Gtk::Menu);
		auto all = [this, w, side, sub, verb] () {
			append_item (*sub, string_compose (_ ("%1 all"), verb),
				     [this, w, side] () { disassociate_all_on_bundle (w, side); });
		};
		auto one = [this, w, side, sub] (uint32_t ch) { add_disassociate_option (sub->items (), w, side, ch); };
		if (can_add_channels (b)) {
			/* the shown types first */
			for (int pass = 0; pass < 2; ++pass) {
				for (DataType t : { DataType (DataType::AUDIO), DataType (DataType::MIDI) }) {
					// Pass 0 takes the types the grid shows and pass 1 the rest. In a MIDI grid
					// the MIDI entry comes first and the audio one second, if the bundle can take
					// both.
					if (should_show (t) == (pass == 0) && can_add_channel_proxy (w, t)) {
						append_item (*sub,
							     string_compose (_ ("Add %1 %2"), type_name (t),
									     channel_noun ()),
							     [this, w, t] () { add_channel_proxy (w, t); });
					}
				}
			}
		}
		if (can_rename_channels (b) && k != -1) {
			std::string const n = SORREL_UI_UTILS::escape_underscores (b->channel_name (k));
			append_item (*sub, string_compose (_ ("Rename '%1'..."), n),
				     [this, w, k] () { rename_channel_proxy (w, k); });
		}
		auto remove_one = [this, w, sub] (uint32_t ch) { add_remove_option (sub->items (), w, ch); };
		if (can_remove_channels (b) && b->nchannels ().n_total () != 0) {
			if (k != -1) {
				remove_one (k);
			} else {
				append_item (*sub, _ ("Remove all"), [this, w] () { remove_all_channels (w); });
				// With a single channel the entry above already covers it, so no list by name
				// follows.
				if (b->nchannels ().n_total () > 1) {
					for (uint32_t i = 0; i < b->nchannels ().n_total (); ++i) {
						if (should_show (b->channel_type (i))) {
							remove_one (i);
						}
					}
				}
			}
		}

		uint32_t const c = count_of_our_type (b->nchannels ());
		// One entry is enough when channels are not shown singly, or when the bundle has just one
		// channel of the shown type. A bundle with none gets no disassociation entry.
		if ((_only_bundles && c > 0) || c == 1) {
			all ();
		} else if (c != 0) {
			// A click on a channel offers that channel only; otherwise the whole bundle comes
			// first and then each shown channel.
			if (k != -1) {
				one (k);
			} else {
				all ();
				for (uint32_t i = 0; i < b->nchannels ().n_total (); ++i) {
					if (should_show (b->channel_type (i))) {
						one (i);
					}
				}
			}
		}
		Gtk::MenuItem* item =
			Gtk::manage (new Gtk::MenuItem (SORREL_UI_UTILS::escape_underscores (b->name ()), true));
		item->set_submenu (*sub);
		_context_menu->append (*item);
		any = true;
	}
	// The separator is left out when neither side has a bundle, as the menu then starts with the
	// general entries.
	if (any) {
		_context_menu->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
	}
	append_item (*_context_menu, _ ("Rescan"), [this] () { setup_all_ports (); });
	Gtk::CheckMenuItem* ports = Gtk::manage (new Gtk::CheckMenuItem (_ ("Show individual ports"), true));
	/* setting the item must not toggle the grid */
	_only_bundles_toggle_inhibited = true;
	ports->set_active (!_only_bundles);
	_only_bundles_toggle_inhibited = false;
	ports->signal_toggled ().connect ([this] () { toggle_show_only_bundles (); });
	_context_menu->append (*ports);
	append_item (*_context_menu, _ ("Flip"), [this] () { flip (); })->set_sensitive (can_flip ());

	_context_menu->show_all ();
	_context_menu->popup (1, time);
}

// The bundle is locked only to read the channel's name for the label; the entry itself keeps the
// weak pointer and the number.
void
PortMatrix::add_remove_option (Gtk::Menu_Helpers::MenuList& m, weak_ptr<Bundle> w, int channel)
{
	shared_ptr<Bundle> b = w.lock ();
	if (!b) {
		return;
	}
	std::string const n = SORREL_UI_UTILS::escape_underscores (b->channel_name ((uint32_t) channel));
	m.push_back (Gtk::Menu_Helpers::MenuElem (capped (string_compose (_ ("Remove '%1'"), n)),
						  [this, w, channel] () { remove_channel_proxy (w, channel); }));
}

void
PortMatrix::add_disassociate_option (Gtk::Menu_Helpers::MenuList& m, weak_ptr<Bundle> w, int side, int channel)
{
	shared_ptr<Bundle> b = w.lock ();
	if (!b) {
		return;
	}
	std::string const n = SORREL_UI_UTILS::escape_underscores (b->channel_name ((uint32_t) channel));
	m.push_back (Gtk::Menu_Helpers::MenuElem (
		capped (string_compose (_ ("%1 all from '%2'"), disassociation_verb (), n)),
		[this, w, side, channel] () { disassociate_all_on_channel (w, channel, side); }));
}

// Walks the bundles of the opposite side, 1 - side, and clears the pairs with this channel that
// are associated. Channels of types the grid does not show are passed over, so their associations
// stay.
void
PortMatrix::disassociate_all_on_channel (weak_ptr<Bundle> w, uint32_t channel, int side)
{
	shared_ptr<Bundle> b = w.lock ();
	if (!b) {
		return;
	}
	for (PortGroup::BundleRecord const* r : _side_lists[1 - side].bundles ()) {
		for (uint32_t j = 0; j < r->bundle->nchannels ().n_total (); ++j) {
			if (!should_show (r->bundle->channel_type (j))) {
				continue;
			}
			BundleChannel c[2];
			c[side] = BundleChannel (b, channel);
			c[1 - side] = BundleChannel (r->bundle, j);
			// Only pairs that are associated are written, so the others cause no change.
			if (get_state (c) == PortMatrixNode::STATE_ASSOCIATED) {
				set_state (c, false);
			}
		}
	}
	// Once after the loop, so the grid is rebuilt a single time for all the pairs of this channel.
	_grid_body->rebuild_and_draw_grid ();
}

void
PortMatrix::disassociate_all_on_bundle (weak_ptr<Bundle> w, int side)
{
	shared_ptr<Bundle> b = w.lock ();
	if (!b) {
		return;
	}
	for (uint32_t i = 0; i < b->nchannels ().n_total (); ++i) {
		// The same filter as on the opposite side: associations of the bundle's hidden channels
		// are kept.
		if (should_show (b->channel_type (i))) {
			disassociate_all_on_channel (w, i, side);
		}
	}
}

// Goes through the pairs itself rather than through disassociate_all_on_channel(), so the grid is
// rebuilt once at the end and not once for each channel.
void
PortMatrix::disassociate_all ()
{
	for (PortGroup::BundleRecord const* a : _side_lists[0].bundles ()) {
		for (uint32_t i = 0; i < a->bundle->nchannels ().n_total (); ++i) {
			if (!should_show (a->bundle->channel_type (i))) {
				continue;
			}
			for (PortGroup::BundleRecord const* c : _side_lists[1].bundles ()) {
				for (uint32_t j = 0; j < c->bundle->nchannels ().n_total (); ++j) {
					if (!should_show (c->bundle->channel_type (j))) {
						continue;
					}
					BundleChannel bc[2];
					bc[0] = BundleChannel (a->bundle, i);
					bc[1] = BundleChannel (c->bundle, j);
					if (get_state (bc) == PortMatrixNode::STATE_ASSOCIATED) {
						set_state (bc, false);
					}
				}
			}
		}
	}
	_grid_body->rebuild_and_draw_grid ();
}

// The IO decides when the bundle belongs to one. A bundle that has gone gives false.
bool
PortMatrix::can_add_channel_proxy (weak_ptr<Bundle> w, DataType t) const
{
	shared_ptr<Bundle> b = w.lock ();
	shared_ptr<SORREL::IO> io = b ? io_from_bundle (b) : shared_ptr<SORREL::IO> ();
	/* a bundle of no IO: as far as the grid lets it grow (the bundle editor's own) */
	return io ? io->can_add_port (t) : (b && can_add_channels (b));
}

void
PortMatrix::add_channel_proxy (weak_ptr<Bundle> w, DataType t)
{
	if (shared_ptr<Bundle> b = w.lock ()) {
		add_channel (b, t);
	}
}

void
PortMatrix::remove_channel_proxy (weak_ptr<Bundle> w, uint32_t channel)
{
	if (shared_ptr<Bundle> b = w.lock ()) {
		remove_channel (BundleChannel (b, (int) channel));
	}
}

void
PortMatrix::rename_channel_proxy (weak_ptr<Bundle> w, uint32_t channel)
{
	if (shared_ptr<Bundle> b = w.lock ()) {
		rename_channel (BundleChannel (b, (int) channel));
	}
}

void
PortMatrix::add_channel (shared_ptr<Bundle> b, DataType t)
{
	// A bundle without an IO has no ports to add to, so the call ends without a message.
	shared_ptr<SORREL::IO> io = io_from_bundle (b);
	if (!io) {
		return;
	}
	/* the grid follows a new port through the engine's notices */
	if (io->add_port (std::string (), this, t) == -1) {
		SorrelMessageDialog msg (_ ("It is not possible to add a port here."), false, Gtk::MESSAGE_INFO,
					 Gtk::BUTTONS_OK, false);
		msg.set_title (_ ("Cannot add port"));
		msg.run ();
	}
}

// The channel number serves as an index into the IO's port list. No IO, a negative channel or one
// past the list ends the call silently, while a refusal by the rules below is shown in a dialog.
void
PortMatrix::remove_channel (BundleChannel bc)
{
	shared_ptr<SORREL::IO> io = bc.bundle ? io_from_bundle (bc.bundle) : shared_ptr<SORREL::IO> ();
	if (!io || bc.channel < 0) {
		return;
	}
	std::vector<SORREL::Port*> const ports = io->ports ();
	if ((size_t) bc.channel >= ports.size ()) {
		return;
	}
	std::string msg;
	// Ports of all types count here, and the check comes before remove_port() is tried. Removing
	// all of an IO's shown channels therefore leaves one port and this message if no hidden port
	// remains.
	if (io->n_ports ().n_total () == 1) {
		msg = _ ("The last port cannot be removed");
	} else if (io->remove_port (ports[bc.channel], this) == -1) {
		msg = _ ("This port cannot be removed.");
	}
	if (msg.empty ()) {
		return;
	}
	SorrelDialog d (_ ("Port removal not allowed"), false, false);
	Gtk::Label l (msg);
	d.get_vbox ()->pack_start (l, true, true, 0);
	d.add_button (Gtk::Stock::OK, Gtk::RESPONSE_ACCEPT);
	d.set_modal (true);
	d.show_all ();
	d.run ();
}

// Each shown channel goes through remove_channel(), so each refusal brings its own dialog. Hidden
// channels stay.
void
PortMatrix::remove_all_channels (weak_ptr<Bundle> w)
{
	shared_ptr<Bundle> b = w.lock ();
	if (!b) {
		return;
	}
	/* from the last, so the lower indices stay valid while ports go */
	for (int i = (int) b->nchannels ().n_total () - 1; i >= 0; --i) {
		if (should_show (b->channel_type ((uint32_t) i))) {
			remove_channel (BundleChannel (b, i));
		}
	}
}

// With single channels this is the matrix's own state of the pair. With whole bundles the states
// of all shown channel pairs are summed up, a match being a pair with equal overall numbers. For
// two stereo bundles, 0-0 and 1-1 give associated, 0-0 alone or 0-1 alone gives partial, and no
// pair gives unassociated.
PortMatrixNode::State
PortMatrix::get_association (PortMatrixNode node) const
{
	BundleChannel c[2];
	if (!_only_bundles) {
		c[_column_side] = node.column;
		c[_row_side] = node.row;
		return get_state (c);
	}
	shared_ptr<Bundle> const rb = node.row.bundle;
	shared_ptr<Bundle> const cb = node.column.bundle;
	if (!rb || !cb) {
		return PortMatrixNode::STATE_UNASSOCIATED;
	}
	// diagonal: some matching pair is associated; off_diagonal: some other pair is; gap: some
	// matching pair is not.
	bool diagonal = false;
	bool off_diagonal = false;
	bool gap = false;
	for (uint32_t i = 0; i < rb->nchannels ().n_total (); ++i) {
		if (!should_show (rb->channel_type (i))) {
			continue;
		}
		for (uint32_t j = 0; j < cb->nchannels ().n_total (); ++j) {
			if (!should_show (cb->channel_type (j))) {
				continue;
			}
			c[_row_side] = BundleChannel (rb, (int) i);
			c[_column_side] = BundleChannel (cb, (int) j);
			PortMatrixNode::State const s = get_state (c);
			if (s == PortMatrixNode::STATE_ASSOCIATED) {
				(i == j ? diagonal : off_diagonal) = true;
			} else if (s == PortMatrixNode::STATE_UNASSOCIATED && i == j) {
				// Only a plain unassociated state makes a gap; any other state on the diagonal
				// leaves the result alone. Numbers that exist on one side only never meet here, so
				// a mono bundle tied 0-0 to a stereo one counts as associated.
				gap = true;
			}
		}
	}
	if (!diagonal && !off_diagonal) {
		return PortMatrixNode::STATE_UNASSOCIATED;
	}
	if (diagonal && !off_diagonal && !gap) {
		return PortMatrixNode::STATE_ASSOCIATED;
	}
	return PortMatrixNode::STATE_PARTIAL;
}

// The counterpart of get_association(). It changes the matrix but redraws nothing, which is left
// to the caller, as the grid does after a release.
void
PortMatrix::set_association (PortMatrixNode node, bool s)
{
	BundleChannel c[2];
	shared_ptr<Bundle> const rb = node.row.bundle;
	shared_ptr<Bundle> const cb = node.column.bundle;
	// A node with an empty side names no pair, so nothing is set.
	if (!rb || !cb) {
		return;
	}
	if (!_only_bundles) {
		c[_row_side] = node.row;
		c[_column_side] = node.column;
		set_state (c, s);
		return;
	}
	for (uint32_t i = 0; i < cb->nchannels ().n_total (); ++i) {
		if (!should_show (cb->channel_type (i))) {
			continue;
		}
		for (uint32_t j = 0; j < rb->nchannels ().n_total (); ++j) {
			if (!should_show (rb->channel_type (j))) {
				continue;
			}
			c[_column_side] = BundleChannel (cb, (int) i);
			c[_row_side] = BundleChannel (rb, (int) j);
			// Associating also clears the pairs that do not match, or the cell would read as
			// partial afterwards. For two stereo bundles, true sets 0-0 and 1-1 and clears 0-1 and
			// 1-0; false clears all four.
			set_state (c, s && i == j);
		}
	}
}
