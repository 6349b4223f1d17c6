// The floor of our stack: a GTK 3 window with one WebKitGTK 4.1 view and
// nothing else. Lines on stdin drive it, answers go to stdout:
//   open        moves the window on screen and sends the page "tessal-open";
//               the page answers after two frames: "ready <ms>" (show to answer)
//   park        moves the window off screen again: "parked"
//   bridge <n>  the page makes n sequential echo calls through the script
//               message handler: "bridge <mean µs per call>"
//   quit
// On start it prints "loaded <ms>" once the page's load has finished.
//   zorvane-peer-webkit [--hidden | --show-when-loaded] [--look <look.html>] [--still] [--style <css>]
// --show-when-loaded keeps the window unmapped until its page has loaded, as a
// program does whose window is created hidden and shown once its page is ready.
//
// With --look it is the same-look peer: it loads the program's own look saved
// as a static page (bench/look/make_pages.mjs: the orbit and the collapsed
// trigger in one document, no script of its own) and swaps them as the
// program's window does, the window placed first, the page told after:
//   open        the 520 px orbit on screen: "ready <ms>" after two frames
//   collapse    the 56 px trigger on screen: "collapsed <ms>" after two frames
//   park        off screen, showing neither scene: "parked"
//   fps <ms>    the frames the page draws in that time: "fps <per second>"
// It starts as the trigger, or parked with --hidden. The look's own stylesheet
// runs its animations, the wheel's turn included; --still stops every one of
// them, as the program's reduced motion does; --style adds a stylesheet of its
// own (to switch one effect off and measure what it costs).
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const int kX = 700, kY = 280, kSize = 520, kParked = -32000;
static const int kTriggerX = 1800, kTriggerY = 900, kTriggerSize = 56;

// What the peer adds to a saved look, which carries no script: its answers.
static const char* kLookScript =
    "const post=(text)=>window.webkit.messageHandlers.peer.postMessage(text);"
    "const twoFrames=(then)=>requestAnimationFrame(()=>requestAnimationFrame(then));"
    "window.__scene=(scene,word)=>{document.documentElement.dataset.scene=scene;"
    "if(word)twoFrames(()=>post(word));};"
    "window.__fps=(ms)=>{let frames=0;const started=performance.now();"
    "const step=(now)=>{if(now-started<ms){frames++;requestAnimationFrame(step);}"
    "else post('fps '+(frames*1000/(now-started)).toFixed(2));};requestAnimationFrame(step);};";

static const char* kStill =
    "*,*::before,*::after{animation:none!important;transition:none!important}";

static const char* kPage =
    "<!doctype html><html><head><meta charset=utf-8><title>peer</title>"
    "<style>html,body{margin:0;height:100%;background:#202830;color:#eee;font:16px sans-serif}"
    "#orbit{width:520px;height:520px;border-radius:50%;background:#304050}</style></head>"
    "<body><div id=orbit>peer</div><script>"
    "const post=(text)=>window.webkit.messageHandlers.peer.postMessage(text);"
    "const waiting=new Map();let next=1;"
    "window.__settle=(id,value)=>{const r=waiting.get(id);waiting.delete(id);r(value);};"
    "const echo=(value)=>new Promise((r)=>{const id=next++;waiting.set(id,r);"
    "post('echo '+id+' '+JSON.stringify({command:'echo',args:{value}}));});"
    "window.addEventListener('tessal-open',()=>{document.getElementById('orbit').textContent='open';"
    "requestAnimationFrame(()=>requestAnimationFrame(()=>post('ready')));});"
    "window.__bridge=async(count)=>{for(let i=0;i<50;i++)await echo(i);"
    "const t=performance.now();for(let i=0;i<count;i++)await echo(i);"
    "post('bridge '+((performance.now()-t)*1000/count).toFixed(1));};"
    "</script></body></html>";

typedef struct {
  GtkWindow* window;
  WebKitWebView* view;
  gint64 started;
  gint64 open_at;
  gboolean show_when_loaded;
  gboolean look;
  gboolean hidden;
} Peer;

static void run_script(Peer* peer, const char* script) {
  webkit_web_view_evaluate_javascript(peer->view, script, -1, NULL, NULL, NULL, NULL, NULL);
}

static void on_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer data) {
  (void)manager;
  Peer* peer = data;
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  if (strcmp(text, "ready") == 0 || strcmp(text, "collapsed") == 0) {
    printf("%s %.3f\n", text, (double)(g_get_monotonic_time() - peer->open_at) / 1000.0);
  } else if (strncmp(text, "echo ", 5) == 0) {
    // Answers like a command table would: parse the call, reply with its arguments.
    const char* id = text + 5;
    const char* body = strchr(id, ' ');
    if (body != NULL) {
      JSCContext* context = jsc_value_get_context(webkit_javascript_result_get_js_value(result));
      JSCValue* call = jsc_value_new_from_json(context, body + 1);
      JSCValue* args = jsc_value_object_get_property(call, "args");
      char* reply = jsc_value_to_json(args, 0);
      char* script = g_strdup_printf("window.__settle(%.*s,%s)", (int)(body - id), id, reply);
      run_script(peer, script);
      g_free(script);
      g_free(reply);
      g_object_unref(args);
      g_object_unref(call);
    }
  } else {
    printf("%s\n", text);
  }
  fflush(stdout);
  g_free(text);
}

static void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)view;
  Peer* peer = data;
  if (event != WEBKIT_LOAD_FINISHED) return;
  if (peer->look) run_script(peer, peer->hidden ? "window.__scene('parked')" : "window.__scene('trigger')");
  if (peer->show_when_loaded) gtk_widget_show(GTK_WIDGET(peer->window));
  printf("loaded %.3f\n", (double)(g_get_monotonic_time() - peer->started) / 1000.0);
  fflush(stdout);
}

static gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer data) {
  Peer* peer = data;
  if (condition & (G_IO_HUP | G_IO_ERR)) {
    gtk_main_quit();
    return FALSE;
  }
  char* line = NULL;
  if (g_io_channel_read_line(channel, &line, NULL, NULL, NULL) != G_IO_STATUS_NORMAL) {
    gtk_main_quit();
    return FALSE;
  }
  g_strchomp(line);
  if (strcmp(line, "open") == 0) {
    peer->open_at = g_get_monotonic_time();
    if (peer->look) {
      gtk_window_resize(peer->window, kSize, kSize);
      gtk_window_move(peer->window, kX, kY);
      run_script(peer, "window.__scene('orbit','ready')");
    } else {
      gtk_window_move(peer->window, kX, kY);
      run_script(peer, "window.dispatchEvent(new Event('tessal-open'))");
    }
  } else if (strcmp(line, "collapse") == 0 && peer->look) {
    peer->open_at = g_get_monotonic_time();
    gtk_window_resize(peer->window, kTriggerSize, kTriggerSize);
    gtk_window_move(peer->window, kTriggerX, kTriggerY);
    run_script(peer, "window.__scene('trigger','collapsed')");
  } else if (strncmp(line, "fps ", 4) == 0 && peer->look) {
    char* script = g_strdup_printf("window.__fps(%d)", atoi(line + 4));
    run_script(peer, script);
    g_free(script);
  } else if (strcmp(line, "park") == 0) {
    gtk_window_move(peer->window, kParked, kParked);
    if (peer->look) run_script(peer, "window.__scene('parked')");
    printf("parked\n");
    fflush(stdout);
  } else if (strncmp(line, "bridge ", 7) == 0) {
    char* script = g_strdup_printf("window.__bridge(%d)", atoi(line + 7));
    run_script(peer, script);
    g_free(script);
  } else if (strcmp(line, "quit") == 0) {
    gtk_main_quit();
  }
  g_free(line);
  return TRUE;
}

int main(int argc, char** argv) {
  Peer peer = {0};
  peer.started = g_get_monotonic_time();
  const char* look = NULL;
  const char* style = NULL;
  gboolean still = FALSE;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--hidden") == 0) {
      peer.hidden = TRUE;
    } else if (strcmp(argv[i], "--show-when-loaded") == 0) {
      peer.show_when_loaded = TRUE;
    } else if (strcmp(argv[i], "--still") == 0) {
      still = TRUE;
    } else if (strcmp(argv[i], "--look") == 0 && i + 1 < argc) {
      look = argv[++i];
    } else if (strcmp(argv[i], "--style") == 0 && i + 1 < argc) {
      style = argv[++i];
    } else {
      fprintf(stderr, "usage: %s [--hidden | --show-when-loaded] [--look <look.html>] [--still] [--style <css>]\n",
              argv[0]);
      return 2;
    }
  }
  peer.look = look != NULL;
  const gboolean hidden = peer.hidden;
  // The same painting choice as the program it is measured against.
  if (!g_file_test("/dev/dri/renderD128", G_FILE_TEST_EXISTS) &&
      g_getenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING") == NULL)
    g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", TRUE);
  gtk_init(&argc, &argv);

  peer.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(peer.window, "Peer");
  gtk_window_set_decorated(peer.window, FALSE);
  const gboolean trigger = peer.look && !hidden;
  gtk_window_set_default_size(peer.window, trigger ? kTriggerSize : kSize, trigger ? kTriggerSize : kSize);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  if (peer.look) {
    WebKitUserScript* script = webkit_user_script_new(kLookScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
  const char* sheets[] = {still ? kStill : NULL, style};
  for (size_t i = 0; i < sizeof sheets / sizeof sheets[0]; ++i) {
    if (sheets[i] == NULL) continue;
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(sheets[i], WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_STYLE_LEVEL_USER, NULL, NULL);
    webkit_user_content_manager_add_style_sheet(manager, sheet);
    webkit_user_style_sheet_unref(sheet);
  }
  g_signal_connect(manager, "script-message-received::peer", G_CALLBACK(on_message), &peer);
  webkit_user_content_manager_register_script_message_handler(manager, "peer");
  peer.view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(manager));
  g_signal_connect(peer.view, "load-changed", G_CALLBACK(on_load), &peer);
  gtk_container_add(GTK_CONTAINER(peer.window), GTK_WIDGET(peer.view));
  if (hidden)
    gtk_window_move(peer.window, kParked, kParked);
  else if (trigger)
    gtk_window_move(peer.window, kTriggerX, kTriggerY);
  else
    gtk_window_move(peer.window, kX, kY);
  if (peer.show_when_loaded) {
    gtk_widget_show(GTK_WIDGET(peer.view));
    gtk_widget_realize(GTK_WIDGET(peer.window));
  } else {
    gtk_widget_show_all(GTK_WIDGET(peer.window));
  }
  if (peer.look) {
    char* uri = g_filename_to_uri(look, NULL, NULL);
    if (uri == NULL) {
      fprintf(stderr, "%s: not an absolute path: %s\n", argv[0], look);
      return 2;
    }
    webkit_web_view_load_uri(peer.view, uri);
    g_free(uri);
  } else {
    webkit_web_view_load_html(peer.view, kPage, "file:///peer/");
  }

  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, G_IO_IN | G_IO_HUP | G_IO_ERR, on_input, &peer);
  gtk_main();
  g_io_channel_unref(input);
  return 0;
}
