package com.varnelo.nativetools;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.HttpURLConnection;
import java.net.MalformedURLException;
import java.net.SocketTimeoutException;
import java.net.URL;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.RejectedExecutionException;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.ScheduledFuture;
import java.util.concurrent.ThreadFactory;
import java.util.concurrent.TimeUnit;

/**
 * The game library's HTTP transfers, on the platform's HttpURLConnection. The
 * library starts one with {@link #start} and hears the end through
 * {@link #nativeFinished}, on a thread of this class. The rules are the same as
 * the desktop client's: http and https only; the connect timeout per
 * connection, the total time and the body cap across the whole exchange;
 * redirects followed only to the same scheme, host and port, at most five.
 */
public final class HttpTransfers {
    static final int MAX_REDIRECTS = 5;

    private static final ExecutorService WORKERS = Executors.newCachedThreadPool(daemons("tuppo-http"));
    private static final ScheduledExecutorService DEADLINES =
            Executors.newSingleThreadScheduledExecutor(daemons("tuppo-http-deadline"));
    private static final ConcurrentHashMap<Long, Transfer> RUNNING = new ConcurrentHashMap<>();

    private HttpTransfers() {}

    /** The end of a transfer: status 0 and an error when it did not complete. */
    static native void nativeFinished(long token, int status, byte[] body, String[] headers, String error);

    /** Starts a transfer and returns at once; the end comes through nativeFinished. */
    public static void start(long token, String url, boolean post, byte[] body, String[] headers,
            int connectTimeoutMs, int totalTimeoutMs, int maxBytes) {
        Transfer transfer = new Transfer(token, url, post, body, headers, connectTimeoutMs, totalTimeoutMs,
                maxBytes);
        RUNNING.put(token, transfer);
        try {
            WORKERS.execute(transfer::runAndReport);
        } catch (RejectedExecutionException e) {
            RUNNING.remove(token);
            nativeFinished(token, 0, null, null, "could not start the transfer");
        }
    }

    /** Aborts a transfer; its end is not reported. */
    public static void cancel(long token) {
        Transfer transfer = RUNNING.remove(token);
        if (transfer != null) transfer.abort();
    }

    /** Same scheme, same host, same port (a missing port is the scheme's default); never https to http. */
    static boolean mayFollow(URL from, URL to) {
        return from.getProtocol().equalsIgnoreCase(to.getProtocol())
                && from.getHost().equalsIgnoreCase(to.getHost())
                && effectivePort(from) == effectivePort(to);
    }

    private static int effectivePort(URL url) {
        return url.getPort() == -1 ? url.getDefaultPort() : url.getPort();
    }

    private static boolean isWebScheme(URL url) {
        String scheme = url.getProtocol().toLowerCase(Locale.ROOT);
        return scheme.equals("http") || scheme.equals("https");
    }

    private static boolean isRedirect(int status) {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

    private static ThreadFactory daemons(String name) {
        return work -> {
            Thread thread = new Thread(work, name);
            thread.setDaemon(true);
            return thread;
        };
    }

    /** The Content-Length the server announced, -1 when none or not a number. */
    private static long announcedLength(HttpURLConnection exchange) {
        String value = exchange.getHeaderField("Content-Length");
        if (value == null) return -1;
        try {
            return Long.parseLong(value.trim());
        } catch (NumberFormatException e) {
            return -1;
        }
    }

    private static final class Outcome {
        final int status;
        final byte[] body;
        final String[] headers;
        final String error;

        Outcome(int status, byte[] body, String[] headers, String error) {
            this.status = status;
            this.body = body;
            this.headers = headers;
            this.error = error;
        }

        static Outcome failed(int status, String error) {
            return new Outcome(status, null, null, error);
        }
    }

    private static final class Transfer {
        private final long token;
        private final String url;
        private final boolean post;
        private final byte[] body;
        private final String[] headers;
        private final int connectTimeoutMs;
        private final int totalTimeoutMs;
        private final int maxBytes;

        private HttpURLConnection connection; // guarded by this
        private boolean aborted;              // guarded by this
        private volatile boolean pastDeadline;

        Transfer(long token, String url, boolean post, byte[] body, String[] headers, int connectTimeoutMs,
                int totalTimeoutMs, int maxBytes) {
            this.token = token;
            this.url = url;
            this.post = post;
            this.body = body != null ? body : new byte[0];
            this.headers = headers != null ? headers : new String[0];
            this.connectTimeoutMs = connectTimeoutMs > 0 ? connectTimeoutMs : 10000;
            this.totalTimeoutMs = totalTimeoutMs > 0 ? totalTimeoutMs : 30000;
            this.maxBytes = maxBytes > 0 ? maxBytes : 8 * 1024 * 1024;
        }

        void runAndReport() {
            ScheduledFuture<?> deadline = DEADLINES.schedule(this::deadlinePassed, totalTimeoutMs,
                    TimeUnit.MILLISECONDS);
            Outcome outcome;
            try {
                outcome = run();
            } catch (RuntimeException e) {
                outcome = Outcome.failed(0, e.toString());
            } finally {
                deadline.cancel(false);
                disconnect();
            }
            // A cancelled transfer has no one to tell.
            if (RUNNING.remove(token, this)) {
                nativeFinished(token, outcome.status, outcome.body, outcome.headers, outcome.error);
            }
        }

        synchronized void abort() {
            aborted = true;
            if (connection != null) connection.disconnect();
        }

        private void deadlinePassed() {
            pastDeadline = true;
            abort();
        }

        private synchronized void disconnect() {
            if (connection != null) connection.disconnect();
            connection = null;
        }

        private String timeout() {
            return "timeout: no complete answer within " + totalTimeoutMs + " ms";
        }

        private Outcome run() {
            final long deadline = System.nanoTime() + TimeUnit.MILLISECONDS.toNanos(totalTimeoutMs);
            URL current;
            try {
                current = new URL(url);
            } catch (MalformedURLException e) {
                return Outcome.failed(0, "unsupported URL (only http and https): " + url);
            }
            if (!isWebScheme(current)) return Outcome.failed(0, "unsupported URL (only http and https): " + url);
            boolean sendPost = post;
            int redirects = 0;
            while (true) {
                long remainingMs = TimeUnit.NANOSECONDS.toMillis(deadline - System.nanoTime());
                if (remainingMs <= 0 || pastDeadline) return Outcome.failed(0, timeout());
                HttpURLConnection exchange;
                try {
                    exchange = (HttpURLConnection) current.openConnection();
                } catch (IOException e) {
                    return Outcome.failed(0, e.toString());
                }
                synchronized (this) {
                    if (aborted) return Outcome.failed(0, pastDeadline ? timeout() : "cancelled");
                    connection = exchange;
                }
                try {
                    exchange.setInstanceFollowRedirects(false);
                    exchange.setUseCaches(false);
                    exchange.setConnectTimeout((int) Math.max(1, Math.min(connectTimeoutMs, remainingMs)));
                    exchange.setReadTimeout((int) Math.max(1, remainingMs));
                    for (String line : headers) {
                        int colon = line.indexOf(':');
                        if (colon <= 0) continue;
                        exchange.addRequestProperty(line.substring(0, colon).trim(), line.substring(colon + 1).trim());
                    }
                    if (sendPost) {
                        exchange.setRequestMethod("POST");
                        exchange.setDoOutput(true);
                        exchange.setFixedLengthStreamingMode(body.length);
                        try (OutputStream out = exchange.getOutputStream()) {
                            out.write(body);
                        }
                    }
                    int status = exchange.getResponseCode();
                    String location = exchange.getHeaderField("Location");
                    if (isRedirect(status) && location != null) {
                        URL next;
                        try {
                            next = new URL(current, location);
                        } catch (MalformedURLException e) {
                            return Outcome.failed(status, "redirect to a malformed address: " + location);
                        }
                        if (++redirects > MAX_REDIRECTS) {
                            return Outcome.failed(status, "too many redirects (more than " + MAX_REDIRECTS + ")");
                        }
                        if (!mayFollow(current, next)) {
                            return Outcome.failed(status,
                                    "redirect refused (another scheme, host or port): " + next);
                        }
                        // As browsers do: 303, and 301/302 after a POST, continue with a GET.
                        if (status == 303 || ((status == 301 || status == 302) && sendPost)) sendPost = false;
                        disconnect();
                        current = next;
                        continue;
                    }
                    return finish(exchange, status, deadline);
                } catch (SocketTimeoutException e) {
                    return Outcome.failed(0, pastDeadline ? timeout() : "timeout: " + e.getMessage());
                } catch (IOException e) {
                    if (pastDeadline) return Outcome.failed(0, timeout());
                    synchronized (this) {
                        if (aborted) return Outcome.failed(0, "cancelled");
                    }
                    return Outcome.failed(0, e.toString());
                }
            }
        }

        private Outcome finish(HttpURLConnection exchange, int status, long deadline) throws IOException {
            String tooLarge = "response body larger than " + maxBytes + " bytes";
            // (getContentLengthLong is newer than the oldest Android this runs on.)
            if (announcedLength(exchange) > maxBytes) return Outcome.failed(0, tooLarge);
            List<String> received = new ArrayList<>();
            for (int i = 0; exchange.getHeaderField(i) != null; ++i) {
                String name = exchange.getHeaderFieldKey(i);
                if (name != null) received.add(name + ": " + exchange.getHeaderField(i));
            }
            InputStream in = status >= 400 ? exchange.getErrorStream() : exchange.getInputStream();
            ByteArrayOutputStream content = new ByteArrayOutputStream();
            if (in != null) {
                try (InputStream stream = in) {
                    byte[] chunk = new byte[16 * 1024];
                    int n;
                    while ((n = stream.read(chunk)) != -1) {
                        // Checked while receiving: a chunked body has no length to refuse up front.
                        if (content.size() + n > maxBytes) return Outcome.failed(0, tooLarge);
                        content.write(chunk, 0, n);
                        if (System.nanoTime() - deadline > 0 || pastDeadline) return Outcome.failed(0, timeout());
                    }
                }
            }
            return new Outcome(status, content.toByteArray(), received.toArray(new String[0]), null);
        }
    }
}
