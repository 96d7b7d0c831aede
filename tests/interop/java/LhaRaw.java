// Encodes or decodes a raw LHA method stream (no archive header) with the Java LHA library.
//   java LhaRaw encode <method> <in> <out>          method: -lh1- or -lh5-
//   java LhaRaw decode <method> <in> <out> <size>   size: the expanded size in bytes
import java.io.BufferedInputStream;
import java.io.BufferedOutputStream;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.InputStream;
import java.io.OutputStream;
import java.util.Properties;
import jp.gr.java_conf.dangan.util.lha.CompressMethod;
import jp.gr.java_conf.dangan.util.lha.LhaProperty;

public class LhaRaw {
  public static void main(String[] args) throws Exception {
    if (args.length < 4 || !(args[1].equals("-lh1-") || args[1].equals("-lh5-"))
        || (args[0].equals("decode") && args.length < 5)) {
      System.err.println("usage: LhaRaw encode|decode -lh1-|-lh5- <in> <out> [size]");
      System.exit(2);
    }
    Properties props = LhaProperty.getProperties();
    byte[] buf = new byte[65536];
    try (InputStream in = new BufferedInputStream(new FileInputStream(args[2]));
         OutputStream out = new BufferedOutputStream(new FileOutputStream(args[3]))) {
      if (args[0].equals("encode")) {
        OutputStream enc = CompressMethod.connectEncoder(out, args[1], props);
        for (int n; (n = in.read(buf)) > 0;) enc.write(buf, 0, n);
        enc.close();
      } else if (args[0].equals("decode")) {
        long size = Long.parseLong(args[4]);
        InputStream dec = CompressMethod.connectDecoder(in, args[1], props, size);
        for (int n; (n = dec.read(buf)) > 0;) out.write(buf, 0, n);
        dec.close();
      } else {
        System.err.println("unknown command " + args[0]);
        System.exit(2);
      }
    }
  }
}
