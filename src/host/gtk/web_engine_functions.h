// Every function of the web engine's libraries the program calls, each library's in a list of
// its own. Read by the C++ loader and by the assembler's trampolines alike, so this file holds
// preprocessor lines only. A call to a function missing here fails the program's link.
#pragma once

// libwebkit2gtk
#define TARN_WEBKIT_FUNCTIONS(X) \
    X(webkit_hit_test_result_context_is_editable) \
    X(webkit_navigation_action_get_request) \
    X(webkit_navigation_policy_decision_get_navigation_action) \
    X(webkit_navigation_policy_decision_get_type) \
    X(webkit_policy_decision_ignore) \
    X(webkit_response_policy_decision_get_type) \
    X(webkit_response_policy_decision_is_mime_type_supported) \
    X(webkit_script_dialog_close) \
    X(webkit_script_dialog_confirm_set_confirmed) \
    X(webkit_script_dialog_get_dialog_type) \
    X(webkit_script_dialog_get_message) \
    X(webkit_script_dialog_ref) \
    X(webkit_script_dialog_unref) \
    X(webkit_script_message_reply_ref) \
    X(webkit_script_message_reply_return_value) \
    X(webkit_script_message_reply_unref) \
    X(webkit_security_manager_register_uri_scheme_as_cors_enabled) \
    X(webkit_security_manager_register_uri_scheme_as_secure) \
    X(webkit_settings_new) \
    X(webkit_settings_set_enable_developer_extras) \
    X(webkit_settings_set_hardware_acceleration_policy) \
    X(webkit_settings_set_javascript_can_open_windows_automatically) \
    X(webkit_uri_request_get_uri) \
    X(webkit_uri_scheme_request_finish_with_response) \
    X(webkit_uri_scheme_request_get_http_body) \
    X(webkit_uri_scheme_request_get_http_headers) \
    X(webkit_uri_scheme_request_get_http_method) \
    X(webkit_uri_scheme_request_get_uri) \
    X(webkit_uri_scheme_request_get_web_view) \
    X(webkit_uri_scheme_response_new) \
    X(webkit_uri_scheme_response_set_content_type) \
    X(webkit_uri_scheme_response_set_http_headers) \
    X(webkit_uri_scheme_response_set_status) \
    X(webkit_user_content_manager_add_script) \
    X(webkit_user_content_manager_add_style_sheet) \
    X(webkit_user_content_manager_new) \
    X(webkit_user_content_manager_register_script_message_handler_with_reply) \
    X(webkit_user_message_new) \
    X(webkit_user_script_new) \
    X(webkit_user_script_unref) \
    X(webkit_user_style_sheet_new) \
    X(webkit_user_style_sheet_unref) \
    X(webkit_web_context_get_security_manager) \
    X(webkit_web_context_new_ephemeral) \
    X(webkit_web_context_new_with_website_data_manager) \
    X(webkit_web_context_register_uri_scheme) \
    X(webkit_web_context_send_message_to_all_extensions) \
    X(webkit_web_context_set_cache_model) \
    X(webkit_web_context_set_web_extensions_directory) \
    X(webkit_web_view_call_async_javascript_function) \
    X(webkit_web_view_get_type) \
    X(webkit_web_view_get_uri) \
    X(webkit_web_view_load_uri) \
    X(webkit_web_view_set_background_color) \
    X(webkit_website_data_manager_new) \

// libjavascriptcoregtk
#define TARN_JSC_FUNCTIONS(X) \
    X(jsc_value_get_context) \
    X(jsc_value_is_string) \
    X(jsc_value_new_number) \
    X(jsc_value_new_string) \
    X(jsc_value_object_get_property) \
    X(jsc_value_object_invoke_methodv) \
    X(jsc_value_to_double) \
    X(jsc_value_to_string) \

// libsoup
#define TARN_SOUP_FUNCTIONS(X) \
    X(soup_content_decoder_get_type) \
    X(soup_message_get_reason_phrase) \
    X(soup_message_get_response_headers) \
    X(soup_message_get_status) \
    X(soup_message_get_uri) \
    X(soup_message_headers_append) \
    X(soup_message_headers_get_content_length) \
    X(soup_message_headers_get_encoding) \
    X(soup_message_headers_get_one) \
    X(soup_message_headers_new) \
    X(soup_message_new) \
    X(soup_session_abort) \
    X(soup_session_new_with_options) \
    X(soup_session_remove_feature_by_type) \
    X(soup_session_send_async) \
    X(soup_session_send_finish) \

// Expands X once for each name in the three lists, for uses that don't care which library a name
// comes from, such as the pointer definitions in web_engine_deferred.cpp. Binding takes the lists
// one by one instead, as dlsym looks each name up in its own library. Nothing stands between the
// expansions, so X brings its own separator: a semicolon for the pointers, a comma for the
// bindings. A name belongs in one list, once: a second entry would define its pointer twice. The
// blank line above matters too: the soup list's last backslash would otherwise swallow this
// definition.
#define TARN_WEB_ENGINE_FUNCTIONS(X) TARN_WEBKIT_FUNCTIONS(X) TARN_JSC_FUNCTIONS(X) TARN_SOUP_FUNCTIONS(X)
