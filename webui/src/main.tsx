import { installPage, mountApp } from "./boot";
import "./styles/global.css";

installPage();
mountApp(document.getElementById("root")!);
