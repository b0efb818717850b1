/*
 * Lists the audio channels of the given routes with their present and proposed polarities, and
 * writes a chosen set to the routes' phase controls. A running channel index, counted over the
 * sources in order and skipping empty ones, ties together the rows, old_polarities and the
 * proposals. The constructor records the old polarities before it applies proposal 0. Header
 * clicks then go to switch_polarities() and row selections to flip_selected(), while closing, a
 * departing route and a null session all end in go_away().
 */
#include "analysis/flipscan_ui.h"

#include <iomanip>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "sorrel/io.h"
#include "sorrel/phase_control.h"
#include "sorrel/route.h"

#include "config/delete_when_idle.h"
#include "config/i18n.h"

using namespace SORREL;

namespace {

// The position here is the set number used throughout. N_ only marks the texts; _() translates
// them where they are shown.
char const* const labels[6] = { N_ ("N/N"), N_ ("Peak"), N_ ("RMS"), N_ ("L:N/N"), N_ ("L:Peak"), N_ ("L:RMS") };
char const* const tooltips[6] = {
	N_ ("Not normalized"),
	N_ ("Peak normalized"),
	N_ ("RMS normalized"),
	N_ ("Low emphasis, not normalized"),
	N_ ("Low emphasis, peak normalized"),
	N_ ("Low emphasis, RMS normalized"),
};

const uint32_t no_channel = 0xffffffffu;

std::string
gain_text (float g)
{
	return string_compose ("%1%2%3 dB", std::setprecision (2), std::fixed, g);
}

uint32_t
audio_inputs (Route const& r)
{
	return r.input () ? r.input ()->n_ports ().n_audio () : 0;
}

char const*
sign (bool inverted)
{
	return inverted ? "\u00d8" : "+";
}

} // namespace

FlipscanResult::FlipscanResult (PolarityMaximizer::SrcList srcs, std::vector<bool> const* props, float const* g)
	: SorrelWindow (_ ("Polarity Optimization Results"))
	, sources (srcs)
	, old_button (_ ("Old"))
	, applied_set (-1)
	, already_optimal (true)
{
	for (int i = 0; i < 6; ++i) {
		proposals[i] = props[i];
	}
	for (int i = 0; i < 7; ++i) {
		gains[i] = g[i];
	}

	Guikit::UI* gui = Guikit::UI::instance ();
	for (auto const& s : sources) {
		if (s.route) {
			if (gui) {
				// The handler works on widgets, so the signal is handed to the GUI's event loop
				// whichever thread emits it.
				s.route->DropReferences.connect (
					connections, invalidator (*this), [this] () { route_going_away (); }, gui);
			} else {
				/* no event loop of the GUI (a test without one): the emitting thread */
				s.route->DropReferences.connect_same_thread (connections,
									     [this] () { route_going_away (); });
			}
		}
	}

	Gtk::VBox* vbox = Gtk::manage (new Gtk::VBox (false, 0));
	add (*vbox);
	vbox->show ();
	model = Gtk::ListStore::create (columns);
	sorted_model = Gtk::TreeModelSort::create (model);
	view.set_model (sorted_model);

	view.append_column (_ ("Name"), columns.name);
	view.append_column (_ ("Old"), columns.old);
	for (int i = 0; i < 6; ++i) {
		view.append_column (_ (labels[i]), columns.proposal[i]);
	}
	view.get_column (0)->set_expand (true);
	view.get_column (1)->set_expand (false);
	view.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	view.set_reorderable (false);
	view.set_headers_clickable (true);
	view.set_can_focus (false);
	/* the channel index breaks ties, so one route's rows keep their order */
	sorted_model->set_sort_func (0, [this] (Gtk::TreeModel::iterator const& a, Gtk::TreeModel::iterator const& b) {
		const int32_t ka = (*a)[columns.sort_key], kb = (*b)[columns.sort_key];
		if (ka != kb) {
			return ka < kb ? -1 : 1;
		}
		const uint32_t ca = (*a)[columns.channel], cb = (*b)[columns.channel];
		return ca < cb ? -1 : (ca > cb ? 1 : 0);
	});
	sorted_model->set_sort_column (0, Gtk::SORT_ASCENDING);

	uint32_t k = 0;
	for (auto const& s : sources) {
		if (!s.route) {
			continue;
		}
		boost::shared_ptr<PhaseControl> pc = s.route->phase_control ();
		const uint32_t n = audio_inputs (*s.route);
		for (uint32_t c = 0; c < n; ++c, ++k) {
			const bool inv = pc && pc->inverted (c);
			old_polarities.push_back (inv);
			Gtk::TreeModel::Row row = *model->append ();
			row[columns.sort_key] = (int32_t) s.route->presentation_info ().order ();
			row[columns.channel] = k;
			row[columns.name] =
				n > 1 ? string_compose (_ ("%1 chn %2"), s.route->name (), c + 1) : s.route->name ();
			row[columns.old] = sign (inv);
			for (int i = 0; i < 6; ++i) {
				// A channel beyond the end of a proposal counts as not inverted.
				const bool p = k < proposals[i].size () && proposals[i][k];
				row[columns.proposal[i]] = sign (p);
				// One differing channel in one of the six sets is enough to offer the buttons.
				if (p != inv) {
					already_optimal = false;
				}
			}
		}
	}

	if (already_optimal) {
		Gtk::HBox* hb = Gtk::manage (new Gtk::HBox (false, 6));
		hb->set_border_width (6);
		hb->pack_start (*Gtk::manage (new Gtk::Label (_ ("Polarities are already optimal."))), true, true);
		vbox->pack_start (*hb, false, false);
		for (int i = 0; i < 6; ++i) {
			// Null tells switch_polarities() that a set has no header button; on this path no set
			// is applied and applied_set stays -1.
			proposal_buttons[i] = 0;
		}
	} else {
		Gtk::TreeModel::Row row = *model->append ();
		// The largest key sorts the gain row below the channels, and no_channel lets
		// flip_selected() tell it from them.
		row[columns.sort_key] = 2147483647;
		row[columns.channel] = no_channel;
		row[columns.name] = _ ("-- approx. gain (RMS):");
		row[columns.old] = gain_text (gains[6]);
		for (int i = 0; i < 6; ++i) {
			row[columns.proposal[i]] = gain_text (gains[i]);
			proposal_buttons[i] = Gtk::manage (new SorrelWidgets::SorrelButton (_ (labels[i])));
			proposal_buttons[i]->set_tooltip_text (_ (tooltips[i]));
		}
		for (int c = 1; c < 8; ++c) {
			// View column 1 is Old, which is set -1, and columns 2 to 7 are proposals 0 to 5, so
			// column 4 stands for proposal 2.
			SorrelWidgets::SorrelButton* b = c == 1 ? &old_button : proposal_buttons[c - 2];
			Gtk::TreeViewColumn* col = view.get_column (c);
			col->set_widget (*b);
			col->set_alignment (0.5);
			col->set_expand (false);
			col->get_first_cell ()->set_alignment (0.5, 0.5);
			col->signal_clicked ().connect (sigc::bind (
				sigc::mem_fun (*this, &FlipscanResult::switch_polarities), c == 1 ? -1 : c - 2));
			b->show ();
		}
		switch_polarities (0);
		view.get_selection ()->signal_changed ().connect (
			sigc::mem_fun (*this, &FlipscanResult::flip_selected));
	}
	vbox->pack_start (view, false, false);
	show_all ();
}

void
FlipscanResult::switch_polarities (int set)
{
	applied_set = set;
	std::vector<bool> const& p = set < 0 ? old_polarities : proposals[set];
	old_button.set_active (set < 0);
	for (int i = 0; i < 6; ++i) {
		if (proposal_buttons[i]) {
			proposal_buttons[i]->set_active (set == i);
		}
	}
	size_t k = 0;
	for (auto const& s : sources) {
		if (!s.route) {
			continue;
		}
		boost::shared_ptr<PhaseControl> pc = s.route->phase_control ();
		/* a route that gained inputs since the window opened gets no more than were counted */
		for (uint32_t c = 0; c < audio_inputs (*s.route) && k < p.size (); ++c, ++k) {
			// A route without a phase control still uses up its indices, which keeps k in step for
			// the routes after it.
			if (pc) {
				pc->set_phase_invert (c, p[k]);
			}
		}
	}
}

// Inverting all channels together leaves the level of their sum unchanged, so a whole proposal can
// be flipped and its gain figure kept. Only proposals that invert the selected channel are
// flipped: selecting channel 0 turns (1, 0, 1) into (0, 1, 0), and selecting it again changes
// nothing.
void
FlipscanResult::flip_selected ()
{
	Gtk::TreeModel::iterator i = view.get_selection ()->get_selected ();
	if (!i) {
		return;
	}
	const uint32_t k = (*i)[columns.channel];
	if (k == no_channel) {
		return;
	}
	bool reapply = false;
	for (int p = 0; p < 6; ++p) {
		if (k >= proposals[p].size () || !proposals[p][k]) {
			continue;
		}
		proposals[p].flip ();
		// Old is -1 and never matches, so the phase controls are written again only if the set in
		// use was flipped.
		reapply |= applied_set == p;
		for (Gtk::TreeModel::Row row : model->children ()) {
			const uint32_t ch = row[columns.channel];
			if (ch != no_channel && ch < proposals[p].size ()) {
				row[columns.proposal[p]] = sign (proposals[p][ch]);
			}
		}
	}
	if (reapply) {
		switch_polarities (applied_set);
	}
}

// This can run inside a signal handler of the window itself, so it must not delete the object
// directly. With sources empty, a later switch_polarities() writes to no route.
void
FlipscanResult::go_away ()
{
	sources.clear ();
	connections.drop_connections ();
	hide ();
	delete_when_idle (this);
}

void
FlipscanResult::route_going_away ()
{
	go_away ();
}

bool
FlipscanResult::on_delete_event (GdkEventAny*)
{
	go_away ();
	// True keeps GTK from destroying the window itself, as go_away() has already arranged for its
	// end.
	return true;
}

void
FlipscanResult::set_session (Session* s)
{
	if (!s) {
		go_away ();
	}
}
