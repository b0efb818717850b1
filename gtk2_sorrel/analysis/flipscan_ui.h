/* FlipscanResult: the result of the polarity analysis of some tracks: one
 * row per audio channel with its polarity now and what each of the six
 * analysis variants proposes, and the approximate gain of the sum per
 * variant. A click on a column's header applies that set to the tracks'
 * phase controls ("Old": the polarities found at opening); selecting a
 * channel flips every proposal that inverts it. Proposal 0 is applied as
 * the window opens, unless the polarities are already optimal.
 *
 * Nothing keeps a pointer to it: it deletes itself when closed, when a
 * track goes away and when its session does. GUI thread only. */
#pragma once

#include <vector>

#include <gtkmm/liststore.h>
#include <gtkmm/treemodelsort.h>
#include <gtkmm/treeview.h>

#include "controls/sorrel_button.h"
#include "kiln/signals.h"
#include "sorrel/polarity_maximizer.h"

#include "config/sorrel_window.h"

class FlipscanResult : public SorrelWindow
{
public:
	/* proposals: six vectors; gains: six proposals' then the current set's */
	FlipscanResult (SORREL::PolarityMaximizer::SrcList, std::vector<bool> const* proposals, float const* gains);

	void switch_polarities (int set);

	/* for tests */
	Gtk::TreeView& list () { return view; }
	int applied () const { return applied_set; }
	SorrelWidgets::SorrelButton& header (int set) { return set < 0 ? old_button : *proposal_buttons[set]; }
	std::vector<bool> const& proposal (int set) const { return proposals[set]; }
	bool optimal () const { return already_optimal; }

protected:
	bool on_delete_event (GdkEventAny*);
	void set_session (SORREL::Session*);

private:
	struct PolarityModelColumns : public Gtk::TreeModel::ColumnRecord {
		PolarityModelColumns ()
		{
			add (sort_key);
			add (channel);
			add (name);
			add (old);
			for (int i = 0; i < 6; ++i) {
				add (proposal[i]);
			}
		}
		Gtk::TreeModelColumn<int32_t> sort_key;
		Gtk::TreeModelColumn<uint32_t> channel;
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> old;
		Gtk::TreeModelColumn<std::string> proposal[6];
	};

	SORREL::PolarityMaximizer::SrcList sources;
	std::vector<bool> old_polarities;
	std::vector<bool> proposals[6];
	float gains[7];
	SorrelWidgets::SorrelButton old_button;
	SorrelWidgets::SorrelButton* proposal_buttons[6];
	Kiln::ScopedConnectionList connections;
	int32_t applied_set;
	bool already_optimal;
	PolarityModelColumns columns;
	Gtk::TreeView view;
	Glib::RefPtr<Gtk::ListStore> model;
	Glib::RefPtr<Gtk::TreeModelSort> sorted_model;

	void flip_selected ();
	void route_going_away ();
	void go_away ();
};
