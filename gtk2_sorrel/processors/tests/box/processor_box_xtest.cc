/* The mixer strips' processor boxes on a running program with three
 * tracks, each with one of the run tree's LV2 plug-ins: the rows follow
 * the engine, rows are selected by real clicks, and the mixer's processor
 * actions copy, cut, paste, delete, switch and A/B the engine's
 * processors; a favourite dragged onto a box goes into its route. */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/main.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include "guikit/action_manager.h"
#include "guikit/bindings.h"
#include "kiln/xml++.h"
#include "sorrel/delivery.h"
#include "sorrel/io.h"
#include "sorrel/ladspa_plugin.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/port_insert.h"
#include "sorrel/return.h"
#include "sorrel/route.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_sends.h"

#include "processors/plugin_selector.h"
#include "processors/processor_box.h"
#include "strip/processor_selection.h"
#include "tests/dialog_answers.h"
#include "tests/mixer_fixture.h"
#include "tests/pointer.h"

using boost::shared_ptr;
using SORREL::PluginInsert;
using SORREL::Processor;

namespace {

const char* phaser_uri = "http://martenzeta.invalid/vk/lv2/mtPhaser/stereo";
const char* reverb_uri = "http://martenzeta.invalid/vk/lv2/ambia_plus/stereo";

std::shared_ptr<SORREL::PluginInfo>
lv2_info (std::string const& uri)
{
	SORREL::PluginManager& pm = SORREL::PluginManager::instance ();
	if (pm.lv2_plugin_info ().empty ()) {
		pm.refresh ();
	}
	for (auto const& pi : pm.lv2_plugin_info ()) {
		if (pi->unique_id == uri) {
			return pi;
		}
	}
	return std::shared_ptr<SORREL::PluginInfo> ();
}

} // namespace

class ProcessorBoxTest : public MixerFixture
{
protected:
	static void SetUpTestSuite () { start_suite ("/tmp/mz-processor-box-XXXXXX", 3); }

	/* every track with its one plug-in again: phaser, reverb, phaser */
	void SetUp () override
	{
		ui->main_window_ref ().resize (1200, 800);
		ASSERT_NO_FATAL_FAILURE (show_mixer (3));
		only_the_main_window ();
		std::vector<const char*> const uris = { phaser_uri, reverb_uri, phaser_uri };
		for (int i = 0; i < 3; ++i) {
			shared_ptr<SORREL::Route> r = route (i);
			ASSERT_TRUE (r);
			ASSERT_EQ (0, r->remove_processors (user_processors (r)));
			std::shared_ptr<SORREL::PluginInfo> info = lv2_info (uris[i]);
			ASSERT_TRUE (info) << uris[i] << " is not in the run tree";
			shared_ptr<PluginInsert> pi (new PluginInsert (
				*s, info->name, PluginInsert::factory_for (*info, (double) s->sample_rate ()),
				r->n_channels ()));
			ASSERT_EQ (0, r->add_processor (pi));
		}
		m->selection ().clear_routes ();
		m->select_none ();
		ASSERT_TRUE (run_until (
			[&] { return rows (0).size () == 1 && rows (1).size () == 1 && rows (2).size () == 1; }));
	}

	shared_ptr<SORREL::Route> route (int i) const
	{
		return s->routes ().route_by_name ("Track " + std::to_string (i + 1));
	}

	MixerStrip* strip (int i) const
	{
		for (MixerStrip* ms : m->strip_list ()) {
			if (ms->route () == route (i)) {
				return ms;
			}
		}
		return 0;
	}

	ProcessorBox& box (int i) const { return strip (i)->processors_box (); }

	static SORREL::ProcessorList user_processors (shared_ptr<SORREL::Route> r)
	{
		SORREL::ProcessorList pl;
		for (auto const& p : r->processors ()) {
			if (p->display_to_user ()) {
				pl.push_back (p);
			}
		}
		return pl;
	}

	/* the plug-ins' URIs of a route's shown processors */
	std::vector<std::string> engine (int i) const
	{
		std::vector<std::string> v;
		for (auto const& p : user_processors (route (i))) {
			shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
			v.push_back (pi ? pi->plugin ()->label () : p->name ());
		}
		return v;
	}

	/* the rows' processors, as the box lists them */
	std::vector<shared_ptr<Processor>> rows (int i) const
	{
		std::vector<shared_ptr<Processor>> v;
		for (ProcessorEntry* e : box (i).entries ()) {
			v.push_back (e->processor ());
		}
		return v;
	}

	/* the engine's and the box's lists agree */
	bool in_step (int i) const
	{
		std::vector<shared_ptr<Processor>> const r = rows (i);
		SORREL::ProcessorList const u = user_processors (route (i));
		return std::vector<shared_ptr<Processor>> (u.begin (), u.end ()) == r;
	}

	/* the pointer onto a row's button, away from its LED */
	void point_at_row (int i, int row)
	{
		std::list<ProcessorEntry*> e = box (i).entries ();
		ASSERT_LT (row, (int) e.size ());
		auto it = e.begin ();
		std::advance (it, row);
		SorrelWidgets::SorrelButton& b = (*it)->button ();
		int x, y;
		ASSERT_TRUE (screen_origin (b, x, y));
		ASSERT_TRUE (move_pointer (x + b.get_width () * 2 / 3, y + b.get_height () / 2));
		run_pending ();
	}

	/* a real click there */
	void click_row (int i, int row, int button = 1)
	{
		ASSERT_NO_FATAL_FAILURE (point_at_row (i, row));
		ASSERT_TRUE (xdo ({ "click", std::to_string (button) }));
		settle ();
		run_pending ();
	}

	/* the strips selected in the mixer; rows selected stay */
	void select_strips (std::vector<int> const& which)
	{
		m->selection ().clear_routes ();
		for (int i : which) {
			m->selection ().add (strip (i), false);
		}
		ASSERT_TRUE (run_until ([&] { return m->selection ().views ().size () == which.size (); }));
	}

	static void act (char const* name) { ActionManager::get_action ("Mixer", name, true)->activate (); }

	size_t selected (int i) const { return box (i).display ().selection ().size (); }
};

TEST_F (ProcessorBoxTest, TheRowsFollowTheRoutesProcessors)
{
	for (int i = 0; i < 3; ++i) {
		EXPECT_TRUE (in_step (i)) << i;
		ProcessorEntry* e = box (i).entries ().front ();
		EXPECT_TRUE (e->is_selectable ());
		EXPECT_EQ (e->processor ()->active (), e->button ().get_active ());
		/* after the strip's gain stage */
		EXPECT_EQ (ProcessorEntry::PostFader, e->position ());
		EXPECT_EQ ("processor postfader", e->button ().get_name ());
	}
	EXPECT_EQ ((std::vector<std::string> { phaser_uri }), engine (0));

	/* the engine adds one before the strip, then removes the first */
	std::shared_ptr<SORREL::PluginInfo> info = lv2_info (reverb_uri);
	shared_ptr<PluginInsert> pi (
		new PluginInsert (*s, info->name, PluginInsert::factory_for (*info, (double) s->sample_rate ()), 2));
	ASSERT_EQ (0, route (0)->add_processor (pi, 0));
	ASSERT_TRUE (run_until ([&] { return rows (0).size () == 2; }));
	EXPECT_TRUE (in_step (0));
	EXPECT_EQ (ProcessorEntry::PreFader, box (0).entries ().front ()->position ());
	ASSERT_EQ (0, route (0)->remove_processor (pi));
	ASSERT_TRUE (run_until ([&] { return rows (0).size () == 1; }));
	EXPECT_TRUE (in_step (0));

	/* the strip's fader shows its outputs, which have no row: no row is marked */
	ProcessorEntry* marked = box (0).entries ().front ();
	box (0).display ().set_active_child (marked);
	ASSERT_TRUE (marked->button ().visual_state () & Guikit::Selected);
	strip (0)->revert_to_default_display ();
	ASSERT_TRUE (run_until ([&] { return box (0).display ().active_child () == 0; }));
	EXPECT_FALSE (marked->button ().visual_state () & Guikit::Selected);

	/* the LED follows the processor */
	shared_ptr<Processor> p = rows (1).front ();
	p->set_active (false);
	ASSERT_TRUE (run_until ([&] { return !box (1).entries ().front ()->button ().get_active (); }));
	p->set_active (true);
	ASSERT_TRUE (run_until ([&] { return box (1).entries ().front ()->button ().get_active (); }));
}

TEST_F (ProcessorBoxTest, ClicksSelectRowsAndTheMiddleButtonSwitchesAProcessor)
{
	click_row (0, 0);
	EXPECT_EQ (1u, selected (0));
	EXPECT_TRUE (box (0).display ().is_child_selected (box (0).entries ().front ()));
	/* another strip's box has a selection of its own */
	click_row (1, 0);
	EXPECT_EQ (1u, selected (1));
	EXPECT_EQ (1u, selected (0));
	/* entering a strip clears its box's selection */
	ASSERT_NO_FATAL_FAILURE (point_at_row (0, 0));
	EXPECT_EQ (0u, selected (0));
	EXPECT_EQ (1u, selected (1));

	shared_ptr<Processor> p = rows (2).front ();
	ASSERT_TRUE (p->active ());
	click_row (2, 0, 2);
	EXPECT_TRUE (run_until ([&] { return !p->active (); }));
	click_row (2, 0, 2);
	EXPECT_TRUE (run_until ([&] { return p->active (); }));

	/* deselect all strips and processors */
	click_row (2, 0);
	ASSERT_EQ (1u, selected (2));
	act ("select-none");
	EXPECT_EQ (0u, selected (2));
}

TEST_F (ProcessorBoxTest, CopyAndPasteMakeANewProcessorOfTheSamePluginInTheOtherRoute)
{
	shared_ptr<Processor> orig = rows (1).front ();
	shared_ptr<PluginInsert> opi = boost::dynamic_pointer_cast<PluginInsert> (orig);
	ASSERT_TRUE (opi && !opi->controls ().empty ());
	shared_ptr<SORREL::AutomationControl> c = opi->controls ().front ();
	double const v = c->lower () + (c->upper () - c->lower ()) * 0.3;
	c->set_value (v);

	click_row (1, 0);
	ASSERT_EQ (1u, selected (1));
	select_strips ({ 1 });
	act ("copy-processors");
	XMLNode const* clip = m->selection ().processors ();
	ASSERT_TRUE (clip);
	EXPECT_EQ (1u, clip->children ().size ());

	/* pasted into Track 1 and Track 3, at their ends */
	select_strips ({ 0, 2 });
	act ("paste-processors");
	for (int i : { 0, 2 }) {
		SCOPED_TRACE (i);
		ASSERT_TRUE (run_until ([&] { return rows (i).size () == 2; }));
		EXPECT_EQ ((std::vector<std::string> { phaser_uri, reverb_uri }), engine (i));
		EXPECT_TRUE (in_step (i));
		shared_ptr<PluginInsert> copy = boost::dynamic_pointer_cast<PluginInsert> (rows (i).back ());
		ASSERT_TRUE (copy);
		EXPECT_NE (orig, copy);
		EXPECT_NE (orig->id (), copy->id ());
		EXPECT_DOUBLE_EQ (v, copy->controls ().front ()->get_value ());
	}
	/* the copy is left where it was; the clipboard keeps it for another paste */
	EXPECT_EQ ((std::vector<std::string> { reverb_uri }), engine (1));
	select_strips ({ 0 });
	act ("paste-processors");
	ASSERT_TRUE (run_until ([&] { return rows (0).size () == 3; }))
		<< rows (0).size () << " " << engine (0).size () << " sel " << box (1).display ().selection ().size ();
	EXPECT_NE (rows (0)[1]->id (), rows (0)[2]->id ());

	/* a paste with a row selected goes before it */
	click_row (2, 0);
	select_strips ({ 2 });
	act ("paste-processors");
	ASSERT_TRUE (run_until ([&] { return rows (2).size () == 3; }));
	EXPECT_EQ ((std::vector<std::string> { reverb_uri, phaser_uri, reverb_uri }), engine (2));
	screenshot ("processor-box-pasted");
}

/* Each kind of state becomes a new processor of its kind (the route's
 * own stages and sends of mix-bus slots are left out), and a send that
 * cannot take its state keeps the whole paste out of the route. */
TEST_F (ProcessorBoxTest, APasteMakesEachKindAnewAndARefusedStateAddsNone)
{
	shared_ptr<SORREL::Route> const r0 = route (0);
	shared_ptr<SORREL::Send> send = SORREL::Send::create_external (*s, r0, "Kind send");
	send->ensure_io (2);
	shared_ptr<SORREL::Return> ret (new SORREL::Return (*s, "Kind return", 2));
	ret->ensure_io (2);
	shared_ptr<SORREL::PortInsert> ins (new SORREL::PortInsert (*s, "Kind insert", 2));
	ins->ensure_io (2);
	auto node = [] (char const* type, char const* role) {
		std::unique_ptr<XMLNode> n (new XMLNode ("Processor"));
		n->set_property ("type", std::string (type));
		if (role) {
			n->set_property ("role", std::string (role));
		}
		return n;
	};
	std::vector<std::unique_ptr<XMLNode>> owned;
	owned.emplace_back (&rows (0).front ()->get_state ());
	owned.push_back (node ("meter", 0));
	owned.emplace_back (&send->get_state ());
	owned.push_back (node ("amp", 0));
	owned.emplace_back (&ret->get_state ());
	owned.push_back (node ("intsend", "Listen"));
	owned.emplace_back (&ins->get_state ());
	owned.push_back (node ("intreturn", 0));
	XMLNodeList nodes;
	for (auto const& n : owned) {
		nodes.push_back (n.get ());
	}

	box (2).paste_processor_state (nodes, shared_ptr<Processor> ());
	ASSERT_TRUE (run_until ([&] { return rows (2).size () == 5 && in_step (2); }));
	std::vector<shared_ptr<Processor>> const made = rows (2);
	EXPECT_TRUE (boost::dynamic_pointer_cast<PluginInsert> (made[1]));
	shared_ptr<SORREL::Send> s2 = boost::dynamic_pointer_cast<SORREL::Send> (made[2]);
	shared_ptr<SORREL::Return> r2 = boost::dynamic_pointer_cast<SORREL::Return> (made[3]);
	shared_ptr<SORREL::PortInsert> i2 = boost::dynamic_pointer_cast<SORREL::PortInsert> (made[4]);
	ASSERT_TRUE (s2 && r2 && i2);
	EXPECT_NE (send->id (), s2->id ());
	EXPECT_NE (send->name (), s2->name ());
	EXPECT_EQ (2u, s2->output ()->n_ports ().n_audio ());
	EXPECT_NE (ret->id (), r2->id ());
	EXPECT_NE (ins->id (), i2->id ());
	EXPECT_NE (rows (0).front ()->id (), made[1]->id ());

	/* the ports a pasted "Clash" would take are held already */
	std::unique_ptr<XMLNode> clash (&send->get_state ());
	clash->set_property ("name", std::string ("Clash"));
	SORREL::IO holder ("Clash 1", SORREL::IO::Output);
	holder.ensure_ports (1);
	XMLNodeList three;
	three.push_back (owned[0].get ());
	three.push_back (clash.get ());
	three.push_back (owned[0].get ());
	box (1).paste_processor_state (three, shared_ptr<Processor> ());
	run_pending ();
	EXPECT_EQ (1u, user_processors (route (1)).size ());
	EXPECT_TRUE (in_step (1));
}

/* An aux send pasted into another route sends that route to the bus its
 * state names; a second paste finds the send there already. */
TEST_F (ProcessorBoxTest, APastedAuxSendFeedsTheSameBusFromItsNewRoute)
{
	SORREL::RouteList const made = s->routes ().new_audio_route (2, 2, 0, 1, "Aux Bus");
	ASSERT_EQ (1u, made.size ());
	shared_ptr<SORREL::Route> bus = made.front ();
	shared_ptr<SORREL::InternalSend> aux = s->sends ().add_internal_send (bus, -1, route (0));
	ASSERT_TRUE (aux);
	std::unique_ptr<XMLNode> state (&aux->get_state ());
	XMLNodeList one (1, state.get ());

	box (2).paste_processor_state (one, shared_ptr<Processor> ());
	ASSERT_TRUE (run_until ([&] { return route (2)->aux_send_for (*bus) != 0; }));
	EXPECT_NE (aux, route (2)->aux_send_for (*bus));
	EXPECT_TRUE (run_until ([&] { return rows (2).size () == 2; }));
	box (2).paste_processor_state (one, shared_ptr<Processor> ());
	run_pending ();
	EXPECT_EQ (2u, user_processors (route (2)).size ());

	for (int i : { 0, 2 }) {
		SORREL::ProcessorList sends (1, route (i)->aux_send_for (*bus));
		EXPECT_EQ (0, route (i)->remove_processors (sends));
	}
	s->routes ().remove_route (bus);
	ASSERT_TRUE (run_until ([&] { return rows (0).size () == 1 && rows (2).size () == 1; }));
}

TEST_F (ProcessorBoxTest, CutMovesTheProcessorAndDeleteActsOnEveryStrip)
{
	click_row (0, 0);
	select_strips ({ 0 });
	act ("cut-processors");
	ASSERT_TRUE (run_until ([&] { return rows (0).empty (); }));
	EXPECT_TRUE (engine (0).empty ());
	ASSERT_TRUE (m->selection ().processors ());
	EXPECT_EQ ("cut", m->selection ().processors ()->name ());
	select_strips ({ 1 });
	act ("paste-processors");
	ASSERT_TRUE (run_until ([&] { return rows (1).size () == 2; }));
	EXPECT_EQ ((std::vector<std::string> { reverb_uri, phaser_uri }), engine (1));

	/* rows selected in two boxes, no strip selected: both go */
	click_row (1, 0);
	box (2).processor_operation (ProcessorBox::OperationSelectAll);
	ASSERT_EQ (1u, selected (1));
	ASSERT_EQ (1u, selected (2));
	select_strips ({});
	act ("delete-processors");
	ASSERT_TRUE (run_until ([&] { return rows (1).size () == 1 && rows (2).empty (); }));
	EXPECT_EQ ((std::vector<std::string> { phaser_uri }), engine (1));
	EXPECT_TRUE (engine (2).empty ());
	/* a delete with nothing selected says so */
	EXPECT_FALSE (strip (2)->delete_processors ());
}

TEST_F (ProcessorBoxTest, ToggleAndAbSwitchTheEnginesPlugins)
{
	shared_ptr<Processor> p0 = rows (0).front ();
	shared_ptr<Processor> p2 = rows (2).front ();
	click_row (0, 0);
	select_strips ({ 0, 2 });
	/* toggles what is selected: Track 3's box has no selection */
	act ("toggle-processors");
	EXPECT_FALSE (p0->active ());
	EXPECT_TRUE (p2->active ());
	ASSERT_TRUE (run_until ([&] { return !box (0).entries ().front ()->button ().get_active (); }));
	act ("toggle-processors");
	EXPECT_TRUE (p0->active ());

	/* A, then B, on every selected strip; unselected ones stay */
	shared_ptr<Processor> p1 = rows (1).front ();
	act ("ab-plugins");
	EXPECT_FALSE (p0->active ());
	EXPECT_FALSE (p2->active ());
	EXPECT_TRUE (p1->active ());
	act ("ab-plugins");
	EXPECT_TRUE (p0->active ());
	EXPECT_TRUE (p2->active ());
}

TEST_F (ProcessorBoxTest, AFavouriteDraggedOntoABoxGoesIntoItsRoute)
{
	SORREL::PluginManager& pm = SORREL::PluginManager::instance ();
	std::shared_ptr<SORREL::PluginInfo> info = lv2_info (reverb_uri);
	for (auto const& pi : pm.lv2_plugin_info ()) {
		pm.set_status (pi->type, pi->unique_id, SORREL::PluginManager::Normal);
	}
	pm.set_status (info->type, info->unique_id, SORREL::PluginManager::Favorite);
	Gtk::TreeView& tv = m->favorites_display ();
	ASSERT_TRUE (run_until ([&] { return tv.get_model () && tv.get_model ()->children ().size () == 1; }));
	tv.get_selection ()->select (Gtk::TreeModel::Path ("0"));
	run_pending ();

	Gdk::Rectangle const r = screen_cell (tv, "0", 0);
	int const x0 = r.get_x () + 10, y0 = r.get_y () + r.get_height () / 2;
	/* onto the upper half of Track 1's only row: before it */
	SorrelWidgets::SorrelButton& b = box (0).entries ().front ()->button ();
	int bx, by;
	ASSERT_TRUE (screen_origin (b, bx, by));
	ASSERT_TRUE (drag_between (x0, y0, bx + b.get_width () / 2, by + 2, 12));
	ASSERT_TRUE (run_until ([&] { return rows (0).size () == 2; }));
	EXPECT_EQ ((std::vector<std::string> { reverb_uri, phaser_uri }), engine (0));
	EXPECT_TRUE (in_step (0));
	pm.set_status (info->type, info->unique_id, SORREL::PluginManager::Normal);
}

/* Rows dragged to another box are copied there in their order, before
 * the row they land on; a row dragged inside its box moves the engine's
 * processor with it. */
TEST_F (ProcessorBoxTest, ADragCopiesRowsToAnotherBoxAndReordersInsideOne)
{
	std::shared_ptr<SORREL::PluginInfo> info = lv2_info (phaser_uri);
	ASSERT_TRUE (info);
	shared_ptr<PluginInsert> pi (new PluginInsert (*s, info->name,
						       PluginInsert::factory_for (*info, (double) s->sample_rate ()),
						       route (1)->n_channels ()));
	ASSERT_EQ (0, route (1)->add_processor (pi));
	ASSERT_TRUE (run_until ([&] { return rows (1).size () == 2; }));

	/* a point near the top or the bottom of a row's button */
	auto row_point = [&] (int i, int row, bool lower, int& x, int& y) {
		std::list<ProcessorEntry*> e = box (i).entries ();
		auto it = e.begin ();
		std::advance (it, row);
		SorrelWidgets::SorrelButton& b = (*it)->button ();
		bool const ok = screen_origin (b, x, y);
		x += b.get_width () * 2 / 3;
		y += lower ? b.get_height () - 2 : 2;
		return ok;
	};
	int x0, y0, x1, y1;
	ASSERT_TRUE (row_point (1, 0, false, x0, y0));
	y0 += 4;
	/* selected once the pointer is in the strip: entering it clears its rows */
	ASSERT_TRUE (move_pointer (x0, y0));
	run_pending ();
	box (1).display ().select_all_children ();
	ASSERT_EQ (2u, box (1).display ().selection ().size ());
	ASSERT_TRUE (row_point (0, 0, false, x1, y1));
	ASSERT_TRUE (drag_between (x0, y0, x1, y1, 12));
	ASSERT_TRUE (run_until ([&] { return rows (0).size () == 3; }));
	EXPECT_EQ ((std::vector<std::string> { reverb_uri, phaser_uri, phaser_uri }), engine (0))
		<< "both selected rows, in their order, before the row dropped on";
	EXPECT_TRUE (in_step (0));
	EXPECT_EQ ((std::vector<std::string> { reverb_uri, phaser_uri }), engine (1)) << "a copy leaves the source";

	shared_ptr<Processor> const moved = rows (0).front ();
	ASSERT_TRUE (row_point (0, 0, false, x0, y0));
	ASSERT_TRUE (row_point (0, 2, true, x1, y1));
	ASSERT_TRUE (drag_between (x0, y0 + 4, x1, y1, 12));
	ASSERT_TRUE (run_until ([&] {
		return engine (0) == std::vector<std::string> { phaser_uri, phaser_uri, reverb_uri };
	}));
	EXPECT_EQ (moved, user_processors (route (0)).back ()) << "the same processor, moved";
	EXPECT_TRUE (run_until ([&] { return in_step (0); }));
}

TEST_F (ProcessorBoxTest, APluginDraggedFromABoxToTheFavouritesBecomesOne)
{
	SORREL::PluginManager& pm = SORREL::PluginManager::instance ();
	for (auto const& pi : pm.lv2_plugin_info ()) {
		pm.set_status (pi->type, pi->unique_id, SORREL::PluginManager::Normal);
	}
	std::shared_ptr<SORREL::PluginInfo> info = lv2_info (reverb_uri);
	Gtk::TreeView& tv = m->favorites_display ();
	ASSERT_TRUE (run_until ([&] { return tv.get_model () && tv.get_model ()->children ().empty (); }));

	SorrelWidgets::SorrelButton& b = box (1).entries ().front ()->button ();
	int bx, by;
	ASSERT_TRUE (screen_origin (b, bx, by));
	int tx, ty;
	tv.get_bin_window ()->get_origin (tx, ty);
	/* the drop asks for a preset to keep: a favourite without one */
	Answers ask { { { false, Gtk::RESPONSE_NO } } };
	ask.start ();
	ASSERT_TRUE (drag_between (bx + b.get_width () * 2 / 3, by + b.get_height () / 2, tx + 40, ty + 20, 12));
	EXPECT_TRUE (run_until ([&] { return pm.get_status (info) == SORREL::PluginManager::Favorite; }));
	EXPECT_EQ (1u, ask.done);
	EXPECT_TRUE (run_until ([&] { return tv.get_model ()->children ().size () == 1; }));
	/* nothing moved in the engine */
	EXPECT_EQ ((std::vector<std::string> { reverb_uri }), engine (1));
	pm.set_status (info->type, info->unique_id, SORREL::PluginManager::Normal);
}

TEST_F (ProcessorBoxTest, TheMixerKeysCopyPasteAndDeleteProcessors)
{
	click_row (2, 0);
	select_strips ({ 2 });
	ui->main_window_ref ().present ();
	ASSERT_TRUE (run_until ([&] { return ui->main_window_ref ().property_has_toplevel_focus (); }));
	ASSERT_TRUE (xdo ({ "key", "--clearmodifiers", "ctrl+c" }));
	ASSERT_TRUE (run_until ([&] { return m->selection ().processors () != 0; }));
	select_strips ({ 1 });
	ASSERT_TRUE (xdo ({ "key", "--clearmodifiers", "ctrl+v" }));
	ASSERT_TRUE (run_until ([&] { return rows (1).size () == 2; }));
	EXPECT_EQ ((std::vector<std::string> { reverb_uri, phaser_uri }), engine (1));
	/* the row still selected in Track 3's box goes with Delete */
	ASSERT_EQ (1u, selected (2));
	ASSERT_TRUE (xdo ({ "key", "--clearmodifiers", "Delete" }));
	ASSERT_TRUE (run_until ([&] { return rows (2).empty (); }));
	EXPECT_TRUE (engine (2).empty ());
}

/* The box's own key set works while its list has the focus, which the
 * pointer gives it on entering: here a key bound there alone selects the
 * rows of the box under the pointer. */
TEST_F (ProcessorBoxTest, TheBoxsOwnKeysActOnTheBoxUnderThePointer)
{
	ASSERT_TRUE (ProcessorBox::bindings);
	Guikit::KeyboardKey const f9 (0, GDK_KEY_F9);
	ASSERT_TRUE (ProcessorBox::bindings->action_for (f9).empty ());
	ProcessorBox::bindings->add (f9, "ProcessorMenu/selectall");
	ui->main_window_ref ().present ();
	ASSERT_TRUE (run_until ([&] { return ui->main_window_ref ().property_has_toplevel_focus (); }));
	box (1).display ().deselect_all_children ();
	ASSERT_NO_FATAL_FAILURE (point_at_row (1, 0));
	ASSERT_TRUE (run_until ([&] { return box (1).display ().has_focus (); }));
	ASSERT_EQ (0u, selected (1));
	ASSERT_TRUE (xdo ({ "key", "--clearmodifiers", "F9" }));
	bool const acted = run_until ([&] { return selected (1) == 1; });
	ProcessorBox::bindings->remove (f9);
	EXPECT_TRUE (acted) << "the box's key reached its action";
	EXPECT_EQ (0u, selected (0));
	box (1).display ().deselect_all_children ();
}

/* A right click opens the menu definition's processor menu on the box's
 * selection: on a row it selects it and offers Cut, Copy and Delete but no
 * Paste with an empty clipboard; below the rows it clears the selection,
 * offers Paste and puts the paste at the end. Its items act on the box
 * under the pointer; once it closes, the keys' commands are all usable. */
TEST_F (ProcessorBoxTest, ARightClickOpensTheProcessorMenuOnTheBoxsSelection)
{
	m->selection ().clear_processors ();
	Gtk::Menu* menu = dynamic_cast<Gtk::Menu*> (ActionManager::get_widget ("/ProcessorMenu"));
	ASSERT_TRUE (menu);
	auto sensitive = [] (char const* n) {
		return ActionManager::get_action ("ProcessorMenu", n, true)->get_sensitive ();
	};
	auto choose = [&] (char const* n) {
		Gtk::MenuItem* i =
			dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget (std::string ("/ProcessorMenu/") + n));
		ASSERT_TRUE (i) << n;
		i->activate ();
		ASSERT_TRUE (xdo ({ "key", "Escape" }));
		ASSERT_TRUE (run_until ([&] { return !menu->get_mapped (); })) << "the menu closed";
		run_pending ();
	};
	char const* const selection_commands[] = { "cut", "copy", "delete", "backspace" };

	click_row (1, 0, 3);
	ASSERT_TRUE (run_until ([&] { return menu->get_mapped (); })) << "the menu opened";
	EXPECT_EQ (1u, selected (1)) << "on the clicked row";
	for (char const* n : selection_commands) {
		EXPECT_TRUE (sensitive (n)) << n;
	}
	EXPECT_FALSE (sensitive ("paste")) << "nothing to paste";
	ASSERT_NO_FATAL_FAILURE (choose ("copy"));
	ASSERT_TRUE (m->selection ().processors ());
	EXPECT_EQ (1u, m->selection ().processors ()->children ().size ());
	EXPECT_TRUE (box (1).display ().children ().size () == 1) << "the placeholder went with the menu";

	/* below the first box's rows */
	Gtk::Widget& d = box (0).display ();
	int x, y;
	ASSERT_TRUE (screen_origin (d, x, y));
	ASSERT_TRUE (click_at (x + d.get_width () / 2, y + d.get_height () - 5, 3));
	ASSERT_TRUE (run_until ([&] { return menu->get_mapped (); }));
	EXPECT_EQ (0u, selected (0)) << "nothing selected";
	for (char const* n : selection_commands) {
		EXPECT_FALSE (sensitive (n)) << n;
	}
	EXPECT_TRUE (sensitive ("paste"));
	EXPECT_EQ (-1, box (0).insert_position ()) << "the end";
	ASSERT_NO_FATAL_FAILURE (choose ("paste"));
	ASSERT_TRUE (run_until ([&] { return rows (0).size () == 2; }));
	EXPECT_EQ ((std::vector<std::string> { phaser_uri, reverb_uri }), engine (0)) << "pasted at the end";
	EXPECT_EQ ((std::vector<std::string> { reverb_uri }), engine (1)) << "the copy left the original";
	for (char const* n : selection_commands) {
		EXPECT_TRUE (sensitive (n)) << n << " for its key, once the menu closed";
	}
}

/* the plug-in manager opened by a double click below the rows inserts
 * where the last context menu pointed */
TEST_F (ProcessorBoxTest, ADoubleClickBelowTheRowsKeepsTheMenusInsertionIndex)
{
	Gtk::Menu* menu = dynamic_cast<Gtk::Menu*> (ActionManager::get_widget ("/ProcessorMenu"));
	ASSERT_TRUE (menu);
	SorrelWidgets::SorrelButton& b = box (0).entries ().front ()->button ();
	int x, y;
	ASSERT_TRUE (screen_origin (b, x, y));
	ASSERT_TRUE (click_at (x + b.get_width () * 2 / 3, y + 1, 3));
	ASSERT_TRUE (run_until ([&] { return menu->get_mapped (); }));
	ASSERT_TRUE (xdo ({ "key", "Escape" }));
	ASSERT_TRUE (run_until ([&] { return !menu->get_mapped (); }));
	ASSERT_EQ (0, box (0).insert_position ()) << "the upper half of the first row";

	PluginSelector* sel = m->plugin_selector ();
	bool shown = false;
	/* the manager runs modally: it is closed from inside its run */
	Glib::signal_timeout ().connect (
		[&] () {
			if (!sel->get_visible ()) {
				return true;
			}
			shown = true;
			sel->response (Gtk::RESPONSE_CLOSE);
			return false;
		},
		20);
	GdkEventButton ev = {};
	ev.type = GDK_2BUTTON_PRESS;
	ev.button = 1;
	ev.y = 10000;
	EXPECT_FALSE (box (0).display ().child_button_pressed (&ev, nullptr)) << "the list box's handling goes on";
	EXPECT_TRUE (shown);
	EXPECT_EQ (0, box (0).insert_position ()) << "kept from the menu";
	box (0).set_insert_position (-1);
}

namespace {

/* an insert whose state carries every part a state copy edits, and
 * which keeps the node it is given */
class RecordingInsert : public PluginInsert
{
public:
	using PluginInsert::PluginInsert;

	XMLNode& get_state () override
	{
		XMLNode& n = PluginInsert::get_state ();
		for (char const* c : { "InputMap-0", "OutputMap-0", "InputMap-1", "ConfiguredInput", "ConfiguredOutput",
				       "CustomSinks", "PresetOutput", "ThruMap", "Processor" }) {
			n.add_child (c);
		}
		return n;
	}

	int set_state (XMLNode const& node, int version) override
	{
		got.reset (new XMLNode (node));
		return PluginInsert::set_state (node, version);
	}

	std::unique_ptr<XMLNode> got;
};

/* the channel strip's own LADSPA stages, made the way a route makes them */
shared_ptr<RecordingInsert>
strip_stage (SORREL::Session& s, char const* label, bool channelstrip = true)
{
	std::string const lbl (label);
	double const rate = (double) s.sample_rate ();
	shared_ptr<RecordingInsert> pi (new RecordingInsert (
		s, lbl,
		[lbl, rate] () {
			return shared_ptr<SORREL::Plugin> (
				new SORREL::LadspaPlugin (SORREL::Route::strip_library (), lbl, rate));
		},
		2));
	pi->set_is_channelstrip (channelstrip);
	return pi;
}

shared_ptr<PluginInsert>
lv2 (SORREL::Session& s, char const* uri)
{
	std::shared_ptr<SORREL::PluginInfo> info = lv2_info (uri);
	return shared_ptr<PluginInsert> (
		new PluginInsert (s, info->name, PluginInsert::factory_for (*info, (double) s.sample_rate ()), 2));
}

std::vector<std::string>
children (XMLNode const& n)
{
	std::vector<std::string> v;
	for (XMLNode const* c : n.children ()) {
		v.push_back (c->name ());
	}
	return v;
}

} // namespace

TEST_F (ProcessorBoxTest, StripStagesOfOneFamilyAndEqualPluginsMayShareState)
{
	struct Case {
		shared_ptr<Processor> a, b;
		bool ok;
		const char* why;
	} const cases[] = {
		{ strip_stage (*s, "plugin_channel_pre"), strip_stage (*s, "plugin_marten_pre"), true,
		  "9300 and 9304: one family" },
		{ strip_stage (*s, "plugin_channel_comp"), strip_stage (*s, "plugin_marten_eq"), false,
		  "9302 and 9305" },
		{ strip_stage (*s, "plugin_channel_pre", false), strip_stage (*s, "plugin_marten_pre", false), false,
		  "not strip stages: the numbers must be equal" },
		{ strip_stage (*s, "plugin_channel_comp", false), strip_stage (*s, "plugin_channel_comp", false), true,
		  "one LADSPA plug-in" },
		{ lv2 (*s, phaser_uri), lv2 (*s, phaser_uri), true, "one LV2 plug-in" },
		{ lv2 (*s, phaser_uri), lv2 (*s, reverb_uri), false, "two LV2 plug-ins" },
		{ lv2 (*s, phaser_uri), strip_stage (*s, "plugin_channel_comp", false), false, "LV2 against LADSPA" },
		{ lv2 (*s, phaser_uri), route (0)->main_outs (), false, "not a plug-in" },
	};
	for (Case const& c : cases) {
		ProcessorEntry a (&box (0), c.a, Wide), b (&box (0), c.b, Wide);
		EXPECT_EQ (c.ok, a.can_copy_state (&b)) << c.why;
		EXPECT_EQ (c.ok, b.can_copy_state (&a)) << c.why << " (asked the other way)";
	}
}

TEST_F (ProcessorBoxTest, AStripStageTakesNoPinsOrRoutingAndKeepsItsId)
{
	struct Case {
		bool channelstrip;
	} const cases[] = { { true }, { false } };
	for (Case const& c : cases) {
		shared_ptr<RecordingInsert> from = strip_stage (*s, "plugin_channel_pre", c.channelstrip);
		shared_ptr<RecordingInsert> to = strip_stage (*s, "plugin_marten_pre", c.channelstrip);
		std::string const id = to->id ().to_s ();
		uint32_t const instances = to->get_count ();
		ProcessorBox::copy_plugin_state (from, to);
		ASSERT_TRUE (to->got);
		std::vector<std::string> const got = children (*to->got);
		for (char const* n : { "InputMap-0", "OutputMap-0", "InputMap-1", "ConfiguredInput", "ConfiguredOutput",
				       "CustomSinks", "PresetOutput", "ThruMap" }) {
			/* pin maps go only for the instances the target has */
			bool const kept = !c.channelstrip || (std::string (n) == "InputMap-1" && instances < 2);
			EXPECT_EQ (kept, std::count (got.begin (), got.end (), n) > 0)
				<< n << ", channel strip: " << c.channelstrip;
		}
		EXPECT_EQ (0, std::count (got.begin (), got.end (), "Processor"));
		bool ignore = false;
		EXPECT_EQ (c.channelstrip, to->got->get_property ("ignore-name", ignore) && ignore);
		EXPECT_EQ (id, to->id ().to_s ());
	}
}

/* A box of its own (as the inspector makes) follows only the route it is
 * given: the same route again rebuilds nothing, another leaves the first
 * one's changes behind, a gone route empties it for good. The box the
 * pointer entered is the current one until it is destroyed. */
TEST_F (ProcessorBoxTest, ABoxFollowsOnlyItsRouteAndForgetsItWhenItGoes)
{
	ProcessorSelection clipboard;
	std::unique_ptr<ProcessorBox> b (new ProcessorBox (
		s, [] () -> PluginSelector* { return nullptr; }, clipboard, nullptr, false));
	Gtk::Window win;
	win.add (*b);
	win.show_all ();
	b->set_route (route (0));
	ASSERT_EQ (rows (0).size (), b->entries ().size ());
	/* a rebuilt row would carry its name again */
	b->entries ().front ()->button ().set_text ("unchanged");
	b->set_route (route (0));
	EXPECT_EQ ("unchanged", b->entries ().front ()->button ().get_text ())
		<< "the same route again rebuilds nothing";

	for (Width w : { Narrow, Wide }) {
		b->set_width (w);
		for (ProcessorEntry* e : b->entries ()) {
			EXPECT_EQ (e->name (w), e->button ().get_text ());
		}
	}

	b->set_route (route (1));
	ASSERT_EQ (rows (1).size (), b->entries ().size ());
	std::list<ProcessorEntry*> const on_second = b->entries ();
	route (0)->processors_changed (); /* EMIT SIGNAL */
	run_pending ();
	EXPECT_EQ (on_second, b->entries ()) << "the first route's changes no longer reach the box";

	GdkEventCrossing enter = {};
	enter.type = GDK_ENTER_NOTIFY;
	enter.window = b->display ().get_window ()->gobj ();
	enter.send_event = TRUE;
	b->display ().event ((GdkEvent*) &enter);
	EXPECT_EQ (b.get (), ProcessorBox::current_processor_box ());

	/* the route goes: the box lets it go and stays empty */
	auto added = s->routes ().new_audio_track (2, 2, nullptr, 1, "Goes");
	ASSERT_EQ (1u, added.size ());
	shared_ptr<SORREL::Route> gone = added.front ();
	added.clear ();
	std::shared_ptr<SORREL::PluginInfo> info = lv2_info (phaser_uri);
	ASSERT_TRUE (info);
	ASSERT_EQ (0, gone->add_processor (shared_ptr<PluginInsert> (new PluginInsert (
			      *s, info->name, PluginInsert::factory_for (*info, (double) s->sample_rate ()), 2))));
	b->set_route (gone);
	ASSERT_FALSE (b->entries ().empty ());
	s->routes ().remove_route (gone);
	ASSERT_TRUE (run_until ([&] { return !b->route (); }));
	EXPECT_TRUE (b->entries ().empty ());
	gone->processors_changed (); /* EMIT SIGNAL */
	run_pending ();
	EXPECT_TRUE (b->entries ().empty ());
	boost::weak_ptr<SORREL::Route> const w = gone;
	gone.reset ();
	run_pending ();
	EXPECT_TRUE (w.expired ()) << "nothing of the box holds the route";

	win.remove ();
	b.reset ();
	EXPECT_EQ (nullptr, ProcessorBox::current_processor_box ());
}
