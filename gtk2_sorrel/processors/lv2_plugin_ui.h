/* LV2PluginUI: an LV2 plug-in's own editor, embedded through suil in a
 * GTK+ 2 box (GTK+ 2 editors as they are, X11 editors in suil's
 * wrapper), or, for a plug-in with only an external editor, that editor
 * in its own window while the host's window stays unshown; an external
 * editor of the extension's own kind is freed when it closes itself or is
 * hidden, an editor of the older kind is only hidden. The editor's writes and gestures reach the insert's controls; the
 * controls' values (inputs and outputs) reach the editor on the super-rapid timer when they change, and its idle
 * interface runs there too. Atom messages go both ways: the editor's to every instance of the insert, the first
 * instance's answers back on the same timer. The editor instance lives
 * from start() to stop(), that is while the window shows.
 * The editor bar's row stands above it.
 *
 * GUI thread only. */
#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gdk/gdk.h>
#include <gtkmm/box.h>
#include <lv2/options/options.h>

#include "processors/lv2_external_ui.h"
#include "processors/plug_ui_base.h"

struct SuilHostImpl;
struct SuilInstanceImpl;

namespace SORREL {
class LV2Plugin;
class PluginInsert;
} // namespace SORREL

class LV2PluginUI : public PlugUIBase, public Gtk::VBox
{
public:
	explicit LV2PluginUI (boost::shared_ptr<SORREL::PluginInsert>);
	~LV2PluginUI () override;

	/* the editor's own size: none asked of the window */
	int get_preferred_height () override { return -1; }
	int get_preferred_width () override { return -1; }
	/* the value feed follows the window's map and unmap */
	bool start_updating (GdkEventAny*) override;
	bool stop_updating (GdkEventAny*) override;
	/* the instance is made on show; false (reported) keeps the window
	 * unshown */
	bool on_window_show (std::string const& title) override;
	/* an embedded editor is freed and made again on the next show; an
	 * external one is hidden (and one of the extension's own kind freed) */
	void on_window_hide () override;
	void grab_focus () override;
	/* the window's map and unmap drive the updates; always false */
	bool package (Gtk::Window&);

	Gtk::HBox& bar () { return button_bar; }

	/* whether the plug-in has an editor this host can embed */
	static bool has_editor (SORREL::PluginInsert const&);

	/* builds the editor, or shows it again; false (reported on the error
	 * stream) when it cannot be built. An external editor is named by the
	 * title. */
	bool start (std::string const& title = std::string ());
	void stop ();
	/* no updates while hidden; start() resumes them. An external editor
	 * is hidden (and one of the extension's own kind freed). */
	void pause ();
	bool running () const { return _instance != nullptr; }
	/* an editor with a window of its own: the host's window stays unshown */
	bool external () const;
	/* an external editor that has not told of its closing */
	bool external_open () const { return _external_ui != nullptr; }
	/* whether the editor lets its window be resized */
	bool resizable () override;
	/* the window's configure events are told on standard output */
	bool configure_handler (GdkEventConfigure*);

	/* what suil hands on from the editor (the controller is this host):
	 * a float written to a control input, a gesture on a control
	 * (automation's touch) */
	static void write_from_ui (void* controller, uint32_t port, uint32_t size, uint32_t format, void const* buffer);
	static void touch (void* controller, uint32_t port, bool grabbed);
	static void on_external_ui_closed (void* controller);
	/* what the plug-in wrote for its editor, handed to the editor */
	static void write_to_ui (void* controller, uint32_t port, uint32_t size, uint32_t format, void const* buffer);

private:
	boost::shared_ptr<SORREL::PluginInsert> _insert;
	Gtk::HBox button_bar;
	SuilHostImpl* _host = nullptr;
	SuilInstanceImpl* _instance = nullptr;
	void* _widget = nullptr; // the editor's GtkWidget
	int (*_idle) (void*) = nullptr;
	void* _idle_handle = nullptr;
	std::vector<float> _sent; // by port, what the editor was last told
	/* the look handed to the editor, alive as long as it is */
	int32_t _bg = 0, _fg = 0;
	float _scale = 1.0f;
	LV2_Options_Option _options[4];
	LV2_Feature _options_feature;
	LV2_Feature const* _features[6];
	sigc::connection _timer;
	/* a live external editor, and what it was given */
	MZ_LV2_External_UI_Widget* _external_ui = nullptr;
	bool _external_kx = false;
	std::string _external_title;
	MZ_LV2_External_UI_Host _external_host {};
	LV2_Feature _external_ui_feature {};
	LV2_Feature _external_ui_host_feature {};
	bool _external = false;
	void free_instance ();
	bool show_external ();
	sigc::connection _message_timer;

	static uint32_t port_index (void* controller, char const* symbol);
	void update ();
	void update_timeout ();
	/* every value goes to the editor on the next tick, changed or not */
	void queue_port_update ();
	SORREL::LV2Plugin* lv2_first () const;
};
