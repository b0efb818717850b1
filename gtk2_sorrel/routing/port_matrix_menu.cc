/* The routing grid's context menu and the disassociation behind it. */
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>

#include "kiln/compose.h"

#include "config/i18n.h"
#include "config/utils.h"
#include "routing/port_matrix.h"
#include "routing/port_matrix_body.h"

using boost::shared_ptr;
using boost::weak_ptr;
using SORREL::Bundle;
using SORREL::BundleChannel;

namespace {

Gtk::MenuItem*
append_item (Gtk::Menu& m, std::string const& label, std::function<void ()> f)
{
	Gtk::MenuItem* i = Gtk::manage (new Gtk::MenuItem (label, true));
	i->signal_activate ().connect (f);
	m.append (*i);
	return i;
}

} // namespace

void
PortMatrix::popup_menu (BundleChannel column, BundleChannel row, uint32_t time)
{
	delete _context_menu;
	_context_menu = new Gtk::Menu;
	_context_menu->set_name ("SorrelContextMenu");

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
		weak_ptr<Bundle> w (b);
		int const k = bc[side].channel;
		Gtk::Menu* sub = Gtk::manage (new Gtk::Menu);
		auto all = [this, w, side, sub, verb] () {
			append_item (*sub, string_compose (_ ("%1 all"), verb),
				     [this, w, side] () { disassociate_all_on_bundle (w, side); });
		};
		auto one = [this, w, side, sub, verb] (uint32_t ch) {
			shared_ptr<Bundle> b = w.lock ();
			std::string const n = SORREL_UI_UTILS::escape_underscores (b->channel_name (ch));
			append_item (*sub, string_compose (_ ("%1 all from '%2'"), verb, n),
				     [this, w, ch, side] () { disassociate_all_on_channel (w, ch, side); });
		};
		uint32_t const c = count_of_our_type (b->nchannels ());
		if ((_only_bundles && c > 0) || c == 1) {
			all ();
		} else if (c != 0) {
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
			if (get_state (c) == PortMatrixNode::Associated) {
				set_state (c, false);
			}
		}
	}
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
		if (should_show (b->channel_type (i))) {
			disassociate_all_on_channel (w, i, side);
		}
	}
}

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
					if (get_state (bc) == PortMatrixNode::Associated) {
						set_state (bc, false);
					}
				}
			}
		}
	}
	_grid_body->rebuild_and_draw_grid ();
}
